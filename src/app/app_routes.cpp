/*
 * Builds the application's route table by having each feature register its pages into one
 * registry, the main pages first, and makes the router over that table.
 */
#include "app/app_routes.h"

#include "ui/pages/admin/admin_routes.h"
#include "ui/pages/admin_notes/admin_notes_routes.h"
#include "ui/pages/checkin/checkin_routes.h"
#include "ui/pages/kiosk/kiosk_routes.h"
#include "ui/pages/main/main_routes.h"
#include "ui/pages/people/people_routes.h"
#include "ui/pages/people_new/people_new_routes.h"
#include "ui/pages/settings/settings_routes.h"
#include "ui/pages/tools/tools_routes.h"
#include "ui/tessel/nav/route_registry.h"

QList<FFRoute> createRoutes()
{
    // Every register call below adds its feature's routes to this one registry.
    FFRouteRegistry registry;
    // The main pages hold the first route, which the router needs first.
    registerMainRoutes(registry);
    registerSettingsRoutes(registry);
    registerKioskRoutes(registry);
    registerCheckinRoutes(registry);
    registerAdminRoutes(registry);
    registerAdminNotesRoutes(registry);
    registerPeopleRoutes(registry);
    registerPeopleNewRoutes(registry);
    registerToolsRoutes(registry);
    return registry.routes();
}

FFRouter *createRouter(QWidget *parent)
{
    // Each call builds the route table anew for the router it makes.
    return new FFRouter(createRoutes(), parent);
}
