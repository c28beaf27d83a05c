/*
 * Registers four page widget types under the string route names that navigation looks them up by;
 * a page is only found when the route opened elsewhere is spelled exactly the same.
 */
#include "ui/pages/settings/settings_routes.h"

#include "ui/pages/settings/about_widget.h"
#include "ui/pages/settings/message_display_time_widget.h"
#include "ui/pages/settings/settings_main_widget.h"
#include "ui/pages/settings/sound_options_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerSettingsRoutes(FFRouteRegistry &registry)
{
    registry.add<SettingsMainWidget>(QStringLiteral("SettingsMain"));
    registry.add<SoundOptionsWidget>(QStringLiteral("SoundOptions"));
    registry.add<MessageDisplayTimeWidget>(QStringLiteral("MessageDisplayTime"));
    registry.add<AboutWidget>(QStringLiteral("About"));
}
