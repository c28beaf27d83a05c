/*
 * Registers the six tools pages with the route registry, each widget type under its route name.
 */
#include "ui/pages/tools/tools_routes.h"

#include "ui/pages/tools/dev_utils_page_widget.h"
#include "ui/pages/tools/diagnostics_page_widget.h"
#include "ui/pages/tools/messaging_mockups.h"
#include "ui/pages/tools/sync_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerToolsRoutes(FFRouteRegistry &registry)
{
    registry.add<NotificationWidget>(QStringLiteral("Notification"));
    registry.add<MessageWidget>(QStringLiteral("Message"));
    registry.add<ConversationWidget>(QStringLiteral("Conversation"));
    registry.add<SyncWidget>(QStringLiteral("Sync"));
    registry.add<DiagnosticsPageWidget>(QStringLiteral("DiagnosticsPage"));
    registry.add<DevUtilsPageWidget>(QStringLiteral("DevUtilsPage"));
}
