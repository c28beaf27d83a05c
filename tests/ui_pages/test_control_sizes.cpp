/*
 * Checks that staff and kiosk pages are sized for fingers. Each StaffControls case opens a route
 * over the fixture, runs its optional step to load lists or open a dialog, sections or a date
 * picker, settles the database reads, and expects smallControls to find nothing under 40 high in
 * any window, with every calendar row also lying wholly inside its calendar. FixedSizes cases open
 * a page, wait for one named widget to be visible, flush layout requests and compare its width and
 * height to fixed values, where 0 skips that side. Both suites take their cases as gtest
 * parameters named by label.
 */
#include "pages_fixture.h"

#include "support/qt_printers.h"
#include "ui/pages/people/record_parts.h"

#include <QAbstractSpinBox>
#include <QCoroFuture>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

// The staff pages are sized for fingers: where the page fixes no height, every
// control is at least 40 high, a date picker's days too; a fixed size holds.
namespace {

// One page to check: the label names the test, and the route and params go to PagesFixture::open.
struct StaffPageCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    // Waits for the page's lists and opens what it leads to (a dialog, its sections).
    std::function<void(PagesFixture &, FFRouter *)> then = {};
};

void PrintTo(const StaffPageCase &c, std::ostream *os)
{
    *os << c.label;
}

// Each case gets a fresh fixture: PagesTest sets the pages up before it and tears them down after
// it.
class StaffControls : public PagesTest<::testing::TestWithParam<StaffPageCase>> {};

// Controls whose height is fixed: the filter panel's consent buttons are 30 high.
const QStringList kFixedHeights { QStringLiteral("FilterPhotoConsent"), QStringLiteral("FilterNoConsent") };

// Widgets that must be 40 high: buttons, line edits, combo boxes, spin boxes, plain text edits and
// anything named dropDownField. Icon buttons inside line edits are left out, and so are the
// consent buttons, whose 30-high size FixedSizes checks instead.
bool isControl(const QWidget *w)
{
    // A field's own icon (the eye, the search glass) lies inside its field.
    if (w->inherits("QLineEditIconButton") || kFixedHeights.contains(w->objectName()))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || w->objectName() == QLatin1String("dropDownField");
}

// One line per failing control. For example, a button named Save that shows "Save" and is 120 by
// 32 reads QPushButton Save "Save" 120x32; a widget that is not a button gets empty quotes.
QString describe(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\" %4x%5")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(w->width())
        .arg(w->height());
}

// Every shown control lower than 40 (the page's, its dialogs'), and every calendar row lower than 40.
QStringList smallControls()
{
    QStringList out;
    // Walks every widget in the application, not only the page's own, so dialogs and popups the
    // page opened are measured too; hidden widgets are skipped.
    for (QWidget *w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        // The over-button drop-down takes a tap on its whole frame, its label included.
        const QWidget *hit = w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("dropDownFrame")
            ? w->parentWidget()
            : w;
        // The control test is made on the widget itself, but the height is taken from its
        // dropDownFrame parent when it has one, so a small label inside a tall drop-down frame
        // passes.
        if (isControl(w) && hit->height() < 40)
            out << describe(hit);
        // Calendar day grids are found by Qt's internal object name, and every model row is
        // checked, starting at row 0.
        if (auto *days = qobject_cast<QTableView *>(w); days && days->objectName() == "qt_calendar_calendarview")
            for (int r = 0; r < days->model()->rowCount(); ++r) {
                if (days->rowHeight(r) < 40)
                    out << QStringLiteral("calendar row %1: %2").arg(r).arg(days->rowHeight(r));
                // Each row shows whole inside its calendar.
                QWidget *calendar = days->parentWidget();
                // Maps the row's first cell from viewport to calendar coordinates; a row reaching
                // past the calendar's edge is reported with its bottom and the calendar's height.
                const QRect row = days->visualRect(days->model()->index(r, 0));
                const QRect shown(days->viewport()->mapTo(calendar, row.topLeft()), row.size());
                if (!calendar->rect().contains(shown))
                    out << QStringLiteral("calendar row %1 cut: %2 in %3").arg(r).arg(shown.bottom()).arg(
                               calendar->height());
            }
    }
    return out;
}

void waitForChild(FFRouter *router, const char *name)
{
    // ASSERT in a void helper returns only from the helper, so a missing child fails the test, but
    // the caller carries on unless it checks for a fatal failure.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router->currentPage()->findChild<QWidget *>(QString::fromLatin1(name)) != nullptr; }, 5000))
        << name;
}

void tapAndWait(FFRouter *router, const char *tap, const char *opens)
{
    waitForChild(router, tap);
    // With no position given, mouseClick presses at the widget's centre.
    QTest::mouseClick(router->currentPage()->findChild<QWidget *>(QString::fromLatin1(tap)), Qt::LeftButton);
    QWidget *window = router->window();
    // Only a visible widget named opens inside the router's own top-level window counts, so a
    // same-named widget in another window does not end the wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String(opens) && w->isVisible() && w->window() == window)
                    return true;
            return false;
        },
        5000))
        << opens;
}

void openFilters(PagesFixture &, FFRouter *r)
{
    // The filter button is tapped only after the first register tile has appeared, so the panel
    // opens over a page whose attendance has loaded.
    waitForChild(r, "RegisterTile_1");
    tapAndWait(r, "AdminAttendanceFilter", "AdminAttendanceFilters");
}

// The register's opening for session 5 today, shared by both suites; it holds the same values as
// the AdminAttendance entry in everyPage.
FFQueryParams registerOpening()
{
    return { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday }, { "sessionName", "Juniors" },
        { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" }, { "bookingEnabled", "true" } };
}
}

TEST_P(StaffControls, AreAtLeast40High)
{
    const StaffPageCase &c = GetParam();
    FFRouter *router = open(c.route, c.params);
    // open pushes the route above Home, so the route is waited for before any step runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    if (c.then)
        c.then(*this, router);
    // Waits until the page's database reads are answered and laid out, so controls built from
    // query results are measured at their final size.
    settle(router);
    EXPECT_EQ(smallControls(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(StaffPages, StaffControls,
    ::testing::Values(StaffPageCase { "Login", "Login", {} }, StaffPageCase { "Home", "Home", {} },
        StaffPageCase { "SchoolSelect", "SchoolSelect", {} }, StaffPageCase { "SettingsMain", "SettingsMain", {} },
        StaffPageCase { "SoundOptions", "SoundOptions", {} },
        StaffPageCase { "MessageDisplayTime", "MessageDisplayTime", {} }, StaffPageCase { "About", "About", {} },
        StaffPageCase { "SessionSelect", "SessionSelect", {},
            [](PagesFixture &, FFRouter *r) { tapAndWait(r, "SessionSelectCalendar", "DatePicker"); } },
        StaffPageCase { "AdminAttendance", "AdminAttendance", registerOpening(), openFilters },
        StaffPageCase { "CrossTraining", "CrossTraining",
            { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
                { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } },
            [](PagesFixture &, FFRouter *r) { waitForChild(r, "CrossTrainingAdd_3"); } },
        StaffPageCase { "AppointmentList", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } } },
        StaffPageCase { "LessonNote", "LessonNote", { { "sessionId", "5" } } },
        StaffPageCase { "StudentNote", "StudentNote", { { "personId", "1" }, { "fullName", "Ann Lee" }, { "clientId", "1" } } },
        StaffPageCase { "PersonDetails", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } },
            [](PagesFixture &, FFRouter *r) {
                waitForChild(r, "RecordName");
                // Opens every record panel, so the controls in collapsed sections are shown and
                // measured too.
                for (RecordPanel *panel : r->currentPage()->findChildren<RecordPanel *>())
                    panel->setOpen(true);
            } },
        StaffPageCase { "ProspectDetails", "ProspectDetails", { { "personId", "2" }, { "clientId", "1" } } },
        StaffPageCase { "CreateNewPerson", "CreateNewPerson", { { "currentClientId", "1" } },
            [](PagesFixture &, FFRouter *r) {
                waitForChild(r, "Gender");
                // Opens the birth date picker, so its day rows go through the calendar checks as
                // well.
                tapAndWait(r, "DateOfBirthTap", "BirthDatePicker");
            } },
        StaffPageCase { "Sync", "Sync", {} }, StaffPageCase { "DiagnosticsPage", "DiagnosticsPage", {} },
        StaffPageCase { "DevUtilsPage", "DevUtilsPage", {} }, StaffPageCase { "Notification", "Notification", {} },
        StaffPageCase { "Message", "Message", {} }, StaffPageCase { "Conversation", "Conversation", {} },
        // The kiosk's pages take a finger too.
        StaffPageCase { "SelfCheckInModes", "SelfCheckInModes", { { "hasLessons", "true" } },
            [](PagesFixture &, FFRouter *r) { waitForChild(r, "LocationDropDown"); } },
        StaffPageCase { "QRCodeLocation", "QRCodeLocation", { { "hasLessons", "true" } } },
        StaffPageCase { "BarcodeScan", "BarcodeScan", { { "locationId", "0" } } },
        StaffPageCase { "ScanModeV2", "ScanModeV2", { { "locationId", "0" } } },
        StaffPageCase { "DayPage", "DayPage", { { "originalPage", "BarcodeScan" }, { "locationId", "0" } } },
        StaffPageCase { "SelectProfile", "SelectProfile", { { "originalPage", "BarcodeScan" }, { "locationId", "0" } } }),
    [](const auto &info) { return std::string(info.param.label); });

namespace {
struct FixedSizeCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    std::function<void(PagesFixture &, FFRouter *)> then;
    const char *object;
    // 0 skips the check of this side; a height of 0 does the same.
    int width; // 0: not given
    int height;
};

class FixedSizes : public PagesTest<::testing::TestWithParam<FixedSizeCase>> {};
}

// Where a page fixes a size, the control or picture has it.
TEST_P(FixedSizes, Hold)
{
    const FixedSizeCase &c = GetParam();
    FFRouter *router = open(c.route, c.params);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    if (c.then)
        c.then(*this, router);
    QWidget *w = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The first visible widget with that name in any window is taken, so a widget inside a
            // dialog counts too.
            for (QWidget *found : QApplication::allWidgets())
                if (found->objectName() == QLatin1String(c.object) && found->isVisible())
                    return (w = found) != nullptr;
            return false;
        },
        5000))
        << c.object;
    // Flushes pending layout requests, so the size read is the laid-out one rather than the size
    // the widget had before its layout ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (c.width) {
        EXPECT_EQ(w->width(), c.width);
    }
    if (c.height) {
        EXPECT_EQ(w->height(), c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, FixedSizes,
    ::testing::Values(FixedSizeCase { "LoginIcon", "Login", {}, {}, "LoginIcon", 150, 150 },
        FixedSizeCase { "LoginUsername", "Login", {}, {}, "LoginUsername", 400, 0 },
        FixedSizeCase { "LoginPassword", "Login", {}, {}, "LoginPassword", 400, 0 },
        FixedSizeCase { "LoginPoweredBy", "Login", {}, {}, "LoginPoweredBy", 150, 0 },
        FixedSizeCase { "SoundDemo", "SoundOptions", {}, {}, "SuccessSoundDemo", 40, 40 },
        FixedSizeCase { "FilterPanel", "AdminAttendance", registerOpening(), openFilters, "AdminAttendanceFilters", 330,
            650 },
        FixedSizeCase { "ConsentButton", "AdminAttendance", registerOpening(), openFilters, "FilterPhotoConsent", 0, 30 },
        FixedSizeCase { "NoConsentButton", "AdminAttendance", registerOpening(), openFilters, "FilterNoConsent", 0, 30 },
        FixedSizeCase { "DateOfBirthTap", "CreateNewPerson", { { "currentClientId", "1" } }, {}, "DateOfBirthTap", 0,
            50 },
        FixedSizeCase { "DropDown", "CreateNewPerson", { { "currentClientId", "1" } }, {}, "Gender", 0, 48 }),
    [](const auto &info) { return std::string(info.param.label); });
