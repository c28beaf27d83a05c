/*
 * Registers the two person detail pages under their route names. Both take the same integer
 * personId and clientId parameters, and each page is built from them.
 */
#include "ui/pages/people/people_routes.h"

#include "ui/pages/people/person_details_widget.h"
#include "ui/pages/people/prospect_details_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerPeopleRoutes(FFRouteRegistry &registry)
{
    const QList<FFRouteParam> record { { QStringLiteral("personId"), ParamType::Int },
        { QStringLiteral("clientId"), ParamType::Int } };
    registry.add(QStringLiteral("ProspectDetails"), record, pageFromParams<ProspectDetailsWidget>());
    registry.add(QStringLiteral("PersonDetails"), record, pageFromParams<PersonDetailsWidget>());
}
