#include "ui/pages/checkin/checkin_routes.h"

#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/nav/route_registry.h"

void registerCheckinRoutes(FFRouteRegistry &registry)
{
    using P = ParamType;
    const QList<FFRouteParam> location { { QStringLiteral("locationId"), P::Int } };
    registry.add(QStringLiteral("ScanModeV2"), location, pageFromParams<ScanModeV2Widget>(), FFBack::refused);
    registry.add(QStringLiteral("Profile"),
        { { QStringLiteral("studentId"), P::Int }, { QStringLiteral("studentImage"), P::String },
            { QStringLiteral("studentFullName"), P::String }, { QStringLiteral("previousPage"), P::String },
            { QStringLiteral("locationId"), P::Int }, { QStringLiteral("isProspect"), P::Bool } },
        pageFromParams<ProfileWidget>(), FFBack::refused);
    registry.add(QStringLiteral("BarcodeScan"), location, pageFromParams<BarcodeScanWidget>(), FFBack::refused);
}
