/*
 * Registers the CreateNewPerson route, which takes an integer currentClientId and builds its page
 * from the route's parameter map.
 */
#include "ui/pages/people_new/people_new_routes.h"

#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerPeopleNewRoutes(FFRouteRegistry &registry)
{
    registry.add(QStringLiteral("CreateNewPerson"), { { QStringLiteral("currentClientId"), ParamType::Int } },
        [](const QVariantMap &v) { return CreateNewPersonWidget::build(v); });
}
