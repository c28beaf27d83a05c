#include "ui/pages/kiosk/kiosk_routes.h"

#include "ui/pages/kiosk/day_page_widget.h"
#include "ui/pages/kiosk/kiosk_common.h"
#include "ui/pages/kiosk/month_page_widget.h"
#include "ui/pages/kiosk/qr_code_location_widget.h"
#include "ui/pages/kiosk/qr_code_widget.h"
#include "ui/pages/kiosk/registration_result/failed_registration_widget.h"
#include "ui/pages/kiosk/registration_result/success_registration_widget.h"
#include "ui/pages/kiosk/select_profile_widget.h"
#include "ui/pages/kiosk/self_check_in_modes_widget.h"
#include "ui/tessel/nav/route_table.h"

namespace {
QVariantMap read(const char *route, const FFParameters &params)
{
    return readRouteParams(QLatin1String(route), params);
}
}

QWidget *buildSelfCheckInModes(const FFParameters &params)
{
    return new SelfCheckInModesWidget(read("SelfCheckInModes", params).value(QStringLiteral("hasLessons")).toBool());
}

QWidget *buildMonthPage(const FFParameters &params)
{
    const QVariantMap v = read("MonthPage", params);
    return new MonthPageWidget(optionalText(v.value(QStringLiteral("originalPage"))),
                               optionalInt(v.value(QStringLiteral("locationId"))));
}

QWidget *buildDayPage(const FFParameters &params)
{
    const QVariantMap v = read("DayPage", params);
    return new DayPageWidget(optionalText(v.value(QStringLiteral("originalPage"))),
                             optionalInt(v.value(QStringLiteral("locationId"))));
}

QWidget *buildSelectProfile(const FFParameters &params)
{
    const QVariantMap v = read("SelectProfile", params);
    return new SelectProfileWidget(optionalText(v.value(QStringLiteral("originalPage"))),
                                   optionalInt(v.value(QStringLiteral("locationId"))));
}

QWidget *buildQRCodeLocation(const FFParameters &params)
{
    return new QRCodeLocationWidget(read("QRCodeLocation", params).value(QStringLiteral("hasLessons")).toBool());
}

QWidget *buildQRCode(const FFParameters &params)
{
    return new QRCodeWidget(optionalInt(read("QRCode", params).value(QStringLiteral("locationId"))));
}

QWidget *buildSuccessRegistration(const FFParameters &)
{
    return new SuccessRegistrationWidget;
}

QWidget *buildFailedRegistration(const FFParameters &)
{
    return new FailedRegistrationWidget;
}
