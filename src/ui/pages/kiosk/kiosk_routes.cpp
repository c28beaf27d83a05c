/*
 * Registers the kiosk's pages by name in the route registry, each with its parameters, its back
 * rule and, for most, the students' audience. Each builder reads its page's parameters from the
 * route's value map. The optional ones go through optionalText or optionalInt.
 */
#include "ui/pages/kiosk/kiosk_routes.h"

#include "ui/components/page_common.h"
#include "ui/pages/kiosk/day_page_widget.h"
#include "ui/pages/kiosk/month_page_widget.h"
#include "ui/pages/kiosk/qr_code_location_widget.h"
#include "ui/pages/kiosk/qr_code_widget.h"
#include "ui/pages/kiosk/registration_result/failed_registration_widget.h"
#include "ui/pages/kiosk/registration_result/success_registration_widget.h"
#include "ui/pages/kiosk/select_profile_widget.h"
#include "ui/pages/kiosk/self_check_in_modes_widget.h"
#include "ui/tessel/nav/route_registry.h"

namespace {
using P = ParamType;

// A chooser without the parameter offers the lessons.
const QList<FFRouteParam> kHasLessons { { QStringLiteral("hasLessons"), P::Bool, true } };
// Shared by the three routes built with picker(): the page the kiosk came from and the location
// id.
const QList<FFRouteParam> kPicker { { QStringLiteral("originalPage"), P::String },
    { QStringLiteral("locationId"), P::Int } };

// The pickers and the profile choice: where the kiosk came from and its location.
template<typename W>
FFRoutePageBuilder picker()
{
    // One builder per page type W. W's constructor takes the original page and the location id, in
    // that order.
    return [](const QVariantMap &v) -> QWidget * {
        return new W(optionalText(v.value(QStringLiteral("originalPage"))),
            optionalInt(v.value(QStringLiteral("locationId"))));
    };
}
}

void registerKioskRoutes(FFRouteRegistry &registry)
{
    // The students' pages (only the staff lock leaves them): all but the
    // staff's choice of the location whose QR code is shown.
    constexpr FFAudience students = FFAudience::students;
    registry.add(
        QStringLiteral("SelfCheckInModes"), kHasLessons,
        [](const QVariantMap &v) -> QWidget * {
            return new SelfCheckInModesWidget(v.value(QStringLiteral("hasLessons")).toBool());
        },
        FFBack::allowed, students);
    // Back is refused on the month page, the first step, but allowed on the day and profile pages
    // after it.
    registry.add(QStringLiteral("MonthPage"), kPicker, picker<MonthPageWidget>(), FFBack::refused, students);
    registry.add(QStringLiteral("DayPage"), kPicker, picker<DayPageWidget>(), FFBack::allowed, students);
    registry.add(QStringLiteral("SelectProfile"), kPicker, picker<SelectProfileWidget>(), FFBack::allowed, students);
    registry.add<SuccessRegistrationWidget>(QStringLiteral("SuccessRegistration"), FFBack::allowed, students);
    registry.add<FailedRegistrationWidget>(QStringLiteral("FailedRegistration"), FFBack::allowed, students);
    // Added without back or audience arguments, so this staff route does not get the students'
    // audience.
    registry.add(QStringLiteral("QRCodeLocation"), kHasLessons, [](const QVariantMap &v) -> QWidget * {
        return new QRCodeLocationWidget(v.value(QStringLiteral("hasLessons")).toBool());
    });
    // The QR code page takes only the location id and refuses back.
    registry.add(QStringLiteral("QRCode"), { { QStringLiteral("locationId"), P::Int } },
        [](const QVariantMap &v) -> QWidget * {
            return new QRCodeWidget(optionalInt(v.value(QStringLiteral("locationId"))));
        },
        FFBack::refused, students);
}
