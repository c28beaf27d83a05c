#include "ui/pages/checkin/checkin_routes.h"

#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/pages/checkin/scanner_key_capture.h"
#include "ui/tessel/nav/route_registry.h"

void registerCheckinRoutes(FFRouteRegistry &registry)
{
    using P = ParamType;
    // Every page here is the students': only the staff lock leaves it.
    constexpr FFAudience students = FFAudience::students;
    const QList<FFRouteParam> location { { QStringLiteral("locationId"), P::Int } };
    registry.add(
        QStringLiteral("ScanModeV2"), location, pageFromParams<ScanModeV2Widget>(), FFBack::refused, students);
    // Made ahead while the scanner page waits: a check-in then only fills it in.
    registry.addMadeAhead<ProfileWidget>(QStringLiteral("Profile"),
        { { QStringLiteral("studentId"), P::Int }, { QStringLiteral("studentImage"), P::String },
            { QStringLiteral("studentFullName"), P::String }, { QStringLiteral("previousPage"), P::String },
            { QStringLiteral("locationId"), P::Int }, { QStringLiteral("isProspect"), P::Bool } },
        FFBack::refused, students);
    // The scanner page's keys are kept for it while it cannot take them, and
    // a scan on a page no scanner page will come back to is dropped.
    registry.add(QStringLiteral("BarcodeScan"), location,
        [](const QVariantMap &params) -> QWidget * { return ScannerKeyCapture::follow(new BarcodeScanWidget(params)); },
        FFBack::refused, students);
    registry.setUpEachRouter(&ScannerKeyCapture::watch);
}
