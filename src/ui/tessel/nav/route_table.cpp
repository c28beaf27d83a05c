/*
 * Builds the application's route table from one fixed list of route names and typed parameters.
 * createRoutes walks that list in order: it derives each path, picks the page builder for the name
 * and marks the routes that refuse back. createRouter hands the result to a new FFRouter. Builders
 * that take parameters read them through readRouteParams, which finds the route's parameter list
 * by name in the same list. A name used by a builder must therefore be spelled as in the table, or
 * its page gets an empty map.
 */
#include "ui/tessel/nav/route_table.h"

#include "ui/pages/admin_notes/admin_notes_routes.h"
#include "ui/pages/admin/admin_attendance_widget.h"
#include "ui/pages/kiosk/kiosk_routes.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/school_select_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/pages/people/person_details_widget.h"
#include "ui/pages/people/prospect_details_widget.h"
#include "ui/pages/placeholder_page.h"
#include "ui/pages/tools/dev_utils_page_widget.h"
#include "ui/pages/tools/diagnostics_page_widget.h"
#include "ui/pages/tools/messaging_mockups.h"
#include "ui/pages/tools/sync_widget.h"
#include "ui/pages/settings/about_widget.h"
#include "ui/pages/settings/message_display_time_widget.h"
#include "ui/pages/settings/settings_main_widget.h"
#include "ui/pages/settings/sound_options_widget.h"
#include "ui/tessel/nav/initial_page.h"

namespace {
using P = ParamType;

// One row of the table. The name is the key that routeParams, pathFor, builderFor and
// routesRefusingBack all compare against. The parameters are in the order the page reads them.
struct RouteSpec
{
    QString name;
    QList<FFRouteParam> params;
};

// The table in its order; the path is "/" + the name with a lower-case first letter.
const QList<RouteSpec> &specs()
{
    // A function-local static, built on the first call and then shared, so routeParams can run at
    // any time after start-up. Its 35 rows match the count the header gives. A repeated name would
    // be found only at its first row by routeParams.
    static const QList<RouteSpec> table = {
        {QStringLiteral("_initialize"), {}},
        {QStringLiteral("Login"), {}},
        {QStringLiteral("Home"), {}},
        {QStringLiteral("SettingsMain"), {}},
        {QStringLiteral("SoundOptions"), {}},
        {QStringLiteral("MessageDisplayTime"), {}},
        {QStringLiteral("SelfCheckInModes"), {{QStringLiteral("hasLessons"), P::Bool}}},
        {QStringLiteral("MonthPage"), {{QStringLiteral("originalPage"), P::String}, {QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("DayPage"), {{QStringLiteral("originalPage"), P::String}, {QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("SuccessRegistration"), {}},
        {QStringLiteral("FailedRegistration"), {}},
        {QStringLiteral("LessonNote"), {{QStringLiteral("sessionId"), P::Int}}},
        {QStringLiteral("CreateNewPerson"), {{QStringLiteral("currentClientId"), P::Int}}},
        {QStringLiteral("Notification"), {}},
        {QStringLiteral("Message"), {}},
        {QStringLiteral("Conversation"), {}},
        {QStringLiteral("ProspectDetails"), {{QStringLiteral("personId"), P::Int}, {QStringLiteral("clientId"), P::Int}}},
        {QStringLiteral("QRCodeLocation"), {{QStringLiteral("hasLessons"), P::Bool}}},
        {QStringLiteral("CrossTraining"),
         {{QStringLiteral("sessionDate"), P::String},
          {QStringLiteral("sessionId"), P::Int},
          {QStringLiteral("sessionName"), P::String},
          {QStringLiteral("sessionTime"), P::String},
          {QStringLiteral("clientId"), P::Int}}},
        {QStringLiteral("QRCode"), {{QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("StudentNote"),
         {{QStringLiteral("personId"), P::Int},
          {QStringLiteral("fullName"), P::String},
          {QStringLiteral("portraitImageUrl"), P::String},
          {QStringLiteral("clientId"), P::Int}}},
        {QStringLiteral("PersonDetails"), {{QStringLiteral("personId"), P::Int}, {QStringLiteral("clientId"), P::Int}}},
        {QStringLiteral("About"), {}},
        {QStringLiteral("ScanModeV2"), {{QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("SelectProfile"),
         {{QStringLiteral("originalPage"), P::String}, {QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("Profile"),
         {{QStringLiteral("studentId"), P::Int},
          {QStringLiteral("studentImage"), P::String},
          {QStringLiteral("studentFullName"), P::String},
          {QStringLiteral("previousPage"), P::String},
          {QStringLiteral("locationId"), P::Int},
          {QStringLiteral("isProspect"), P::Bool}}},
        {QStringLiteral("Sync"), {}},
        {QStringLiteral("SessionSelect"), {}},
        {QStringLiteral("AppointmentList"), {{QStringLiteral("showDate"), P::DateTime}}},
        {QStringLiteral("AdminAttendance"),
         {{QStringLiteral("sessionId"), P::Int},
          {QStringLiteral("sessionDate"), P::String},
          {QStringLiteral("sessionName"), P::String},
          {QStringLiteral("clientId"), P::Int},
          {QStringLiteral("sessionTime"), P::String},
          {QStringLiteral("sessionType"), P::Int},
          {QStringLiteral("bookingEnabled"), P::Bool}}},
        {QStringLiteral("Wait"), {}},
        {QStringLiteral("BarcodeScan"), {{QStringLiteral("locationId"), P::Int}}},
        {QStringLiteral("SchoolSelect"), {}},
        {QStringLiteral("DiagnosticsPage"), {}},
        {QStringLiteral("DevUtilsPage"), {}},
    };
    return table;
}

// Lower-cases only the first letter and keeps the rest, so "MonthPage" becomes "/monthPage" and
// "QRCode" becomes "/qRCode". An empty name gives "/".
QString pathFor(const QString &name)
{
    // The first row alone takes the root path; any other name gets a path from its own letters.
    if (name == QLatin1String("_initialize"))
        return QStringLiteral("/");
    return QLatin1Char('/') + name.left(1).toLower() + name.mid(1);
}

// A page not built yet: a placeholder named after its route.
FFPageBuilder placeholder(const QString &name)
{
    // Captures the name by value, since the builder runs long after this call returns. Reading by
    // that name lets a placeholder still receive whatever parameters its row declares.
    return [name](const FFParameters &p) -> QWidget * { return new PlaceholderPage(name, readRouteParams(name, p)); };
}

// A built page whose route has no parameters.
template <typename W> FFPageBuilder pageWithoutParams()
{
    // The navigation's parameters are never read, so this is only for rows whose parameter list is
    // empty.
    return [](const FFParameters &) -> QWidget * { return new W; };
}

// The page of each route. A later screen replaces its placeholder here.
FFPageBuilder builderFor(const QString &name)
{
    // A chain of exact name comparisons where the first match wins; each of the 35 table names has
    // a branch, so placeholder is reached only for names outside the table. For "_initialize", the
    // Login builder is made by a recursive call each time the initial page is built, and it is
    // handed the navigation's parameters with it.
    if (name == QLatin1String("_initialize"))
        return [](const FFParameters &p) -> QWidget * { return new InitialPage(builderFor(QStringLiteral("Login")), p); };
    if (name == QLatin1String("SelfCheckInModes"))
        return buildSelfCheckInModes;
    if (name == QLatin1String("MonthPage"))
        return buildMonthPage;
    if (name == QLatin1String("DayPage"))
        return buildDayPage;
    if (name == QLatin1String("SelectProfile"))
        return buildSelectProfile;
    if (name == QLatin1String("QRCodeLocation"))
        return buildQRCodeLocation;
    if (name == QLatin1String("QRCode"))
        return buildQRCode;
    if (name == QLatin1String("SuccessRegistration"))
        return buildSuccessRegistration;
    if (name == QLatin1String("FailedRegistration"))
        return buildFailedRegistration;
    if (name == QLatin1String("SessionSelect"))
        return buildSessionSelect;
    if (name == QLatin1String("AdminAttendance"))
        return buildAdminAttendance;
    if (name == QLatin1String("Login")) return pageWithoutParams<LoginWidget>();
    if (name == QLatin1String("Wait")) return pageWithoutParams<WaitWidget>();
    if (name == QLatin1String("Home")) return pageWithoutParams<HomeWidget>();
    if (name == QLatin1String("SchoolSelect")) return pageWithoutParams<SchoolSelectWidget>();
    // This page is made through its class's own build function, not a constructor, with the
    // parameters read by the captured name.
    if (name == QLatin1String("CreateNewPerson"))
        return [name](const FFParameters &p) -> QWidget * { return CreateNewPersonWidget::build(readRouteParams(name, p)); };
    if (name == QLatin1String("Sync")) return pageWithoutParams<SyncWidget>();
    if (name == QLatin1String("DiagnosticsPage")) return pageWithoutParams<DiagnosticsPageWidget>();
    if (name == QLatin1String("DevUtilsPage")) return pageWithoutParams<DevUtilsPageWidget>();
    if (name == QLatin1String("Message")) return pageWithoutParams<MessageWidget>();
    if (name == QLatin1String("Conversation")) return pageWithoutParams<ConversationWidget>();
    if (name == QLatin1String("Notification")) return pageWithoutParams<NotificationWidget>();
    if (name == QLatin1String("SettingsMain")) return pageWithoutParams<SettingsMainWidget>();
    if (name == QLatin1String("SoundOptions")) return pageWithoutParams<SoundOptionsWidget>();
    if (name == QLatin1String("MessageDisplayTime")) return pageWithoutParams<MessageDisplayTimeWidget>();
    if (name == QLatin1String("About")) return pageWithoutParams<AboutWidget>();
    // Captures the name so the parameters are read against this route's row when the page is
    // built, not now.
    if (name == QLatin1String("Profile"))
        return [name](const FFParameters &p) -> QWidget * { return new ProfileWidget(readRouteParams(name, p)); };
    if (name == QLatin1String("BarcodeScan"))
        return [name](const FFParameters &p) -> QWidget * { return new BarcodeScanWidget(readRouteParams(name, p)); };
    if (name == QLatin1String("ScanModeV2"))
        return [name](const FFParameters &p) -> QWidget * { return new ScanModeV2Widget(readRouteParams(name, p)); };
    if (name == QLatin1String("CrossTraining")) return buildCrossTraining;
    if (name == QLatin1String("AppointmentList")) return buildAppointmentList;
    if (name == QLatin1String("LessonNote")) return buildLessonNote;
    if (name == QLatin1String("StudentNote")) return buildStudentNote;
    if (name == QLatin1String("PersonDetails"))
        return [name](const FFParameters &p) -> QWidget * { return new PersonDetailsWidget(readRouteParams(name, p)); };
    if (name == QLatin1String("ProspectDetails"))
        return [name](const FFParameters &p) -> QWidget * { return new ProspectDetailsWidget(readRouteParams(name, p)); };
    return placeholder(name);
}
}

// Linear search over the table. An unknown name gives an empty list, which makes readRouteParams
// return an empty map.
QList<FFRouteParam> routeParams(const QString &routeName)
{
    for (const RouteSpec &s : specs())
        if (s.name == routeName)
            return s.params;
    return {};
}

// Matched by exact name in createRoutes, so a name here that is not in the table changes nothing.
QStringList routesRefusingBack()
{
    // The identification screens, the QR code, Home and the sign-in screen.
    return {QStringLiteral("_initialize"), QStringLiteral("Login"),   QStringLiteral("Home"),
            QStringLiteral("MonthPage"),   QStringLiteral("BarcodeScan"), QStringLiteral("ScanModeV2"),
            QStringLiteral("Profile"),     QStringLiteral("QRCode")};
}

// Yields one key per declared parameter, even when the navigation lacks it. For "MonthPage" with
// only locationId 4 given, the result is originalPage null and locationId 4.
QVariantMap readRouteParams(const QString &routeName, const FFParameters &params)
{
    QVariantMap values;
    for (const FFRouteParam &rp : routeParams(routeName)) {
        // The declared type is passed along, so a value that getParam cannot read as that type
        // comes back null, as the header states.
        QVariant v = params.getParam(rp.name, rp.type);
        // A missing hasLessons reads as true. "SelfCheckInModes" opened with no parameters
        // therefore gives {hasLessons: true}, and an explicit false is kept.
        if (rp.name == QLatin1String("hasLessons") && v.isNull())
            v = true;
        values.insert(rp.name, v);
    }
    return values;
}

// The refusing list is fetched once, not once per row. Routes keep table order, so "_initialize"
// is first.
QList<FFRoute> createRoutes()
{
    const QStringList refusing = routesRefusingBack();
    QList<FFRoute> routes;
    for (const RouteSpec &s : specs())
        routes.append(FFRoute{s.name, pathFor(s.name), builderFor(s.name), refusing.contains(s.name)});
    return routes;
}

// The parent, when given, owns the router in Qt's usual way; with the default null parent the
// caller must delete it.
FFRouter *createRouter(QWidget *parent)
{
    return new FFRouter(createRoutes(), parent);
}
