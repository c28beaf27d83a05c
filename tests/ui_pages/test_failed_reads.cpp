/*
 * Opens each page that reads this device's data against a database made to fail, and checks that
 * the page says the read failed and shows none of its words for an empty answer. Each case gives a
 * route, its opening parameters, an optional action that makes the page read, the failure text and
 * the forbidden texts. The suite runs every case once with a damaged file and once with a closed
 * database. Each test breaks the database first, then opens the page, reaches the read and polls
 * the shown texts. TearDown reopens a closed database before the pages are torn down.
 */
#include "pages_fixture.h"

#include "support/damaged_file.h"
#include "support/qt_printers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

// A read of this device's data that fails is said as a failure on every page
// that reads, never shown as an empty answer: not "Barcode not found", not
// "no lessons", not an empty list, nor a circle that turns for ever. The
// database fails as a damaged file does (every table and index unreadable)
// and as a closed one does (every job refused).
namespace {

// Damaged overwrites the first page of every table and index tree in the file. Closed shuts the
// manager down, so every job it is given is refused.
enum class Failing { Damaged, Closed };

struct FailedReadCase
{
    // Forms the test's name together with a _Damaged or _Closed suffix, so it must hold only
    // letters, digits or underscores.
    const char *label;
    QString route;
    // Passed to the router together with the route when the page is opened.
    FFQueryParams params;
    // What a person does on the page to make it read (nothing: it reads as it opens).
    std::function<void(FFRouter *)> reach;
    QString failure; // shown (in a text of the page, an alert or the snack bar)
    // May be empty, and then only the failure text is checked.
    QStringList empty; // never shown: the page's words for an empty answer
};

using FailedReadParam = std::tuple<FailedReadCase, Failing>;

class FailedReads : public ::testing::TestWithParam<FailedReadParam>, protected PagesFixture
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override
    {
        // The Closed run shut the manager at the test's start. Reopening it at m_path lets
        // tearDownPages run against an initialized manager, as it does after a Damaged run.
        if (std::get<1>(GetParam()) == Failing::Closed)
            runSync(SQLiteManager::instance().initialize(m_path)); // what the fixture closes
        tearDownPages();
    }

    void failTheDatabase(Failing how)
    {
        if (how == Failing::Closed) {
            runSync(SQLiteManager::instance().close());
            return;
        }
        // Collects, over a separate connection, every tree whose root lies past page 1. Page 1
        // holds sqlite_master, so the schema stays readable while each table and index is broken.
        // Views and triggers have rootpage 0 and drop out as well.
        QStringList trees;
        for (const SqliteRow &r : SqliteDatabase::open(m_path)->query(
                 "SELECT name FROM sqlite_master WHERE rootpage > 1 ORDER BY rootpage"))
            trees << r.value(QStringLiteral("name")).toString();
        // With no trees found, nothing would be damaged and the test would prove nothing.
        ASSERT_FALSE(trees.isEmpty());
        for (const QString &name : trees)
            ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(m_path, name.toUtf8().constData()));
    }
};

// The widget of the current page named `name`, once it is there.
QWidget *failedPageChild(FFRouter *router, const char *name)
{
    // Polls for up to 5 s. Returns the last widget found even if it never became visible, or null,
    // so callers check the result.
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            QWidget *page = router->currentPage();
            found = page ? page->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
            return found != nullptr && found->isVisible();
        },
        5000);
    return found;
}

void tapOnFailedPage(FFRouter *router, const char *name)
{
    QWidget *w = failedPageChild(router, name);
    ASSERT_NE(w, nullptr) << name;
    // Clicks the widget's centre.
    QTest::mouseClick(w, Qt::LeftButton);
}

void scanBarcode(FFRouter *router)
{
    // The lookup reads only after a barcode is typed and Enter is tapped, so this is the case's
    // reach action.
    auto *field = qobject_cast<QLineEdit *>(failedPageChild(router, "txtBarcode"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("1001"));
    tapOnFailedPage(router, "Enter");
}

FFQueryParams failedRegisterOpening()
{
    return { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday }, { "sessionName", "Juniors" },
        { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" }, { "bookingEnabled", "true" } };
}

FFQueryParams failedPicker()
{
    return { { "originalPage", "BarcodeScan" }, { "locationId", "1" } };
}

// Shared by the person and prospect record pages, which list the same panels.
const QStringList kRecordEmpty { "No packages found.", "No lessons found.", "No styles and grades found.",
    "No tags and flags found.", "No memberships or licences found.", "No emergency contacts found.",
    "No medical conditions found.", "No future appointments found.", "No past appointments found." };

// Cases with an empty reach read as soon as the page opens.
const FailedReadCase kCases[] = {
    { "BarcodeLookup", "BarcodeScan", { { "locationId", "1" } }, scanBarcode, "Barcode Lookup Failed",
        { "Barcode not found" } },
    { "MonthPicker", "MonthPage", failedPicker(), {}, "The months could not be read.", {} },
    { "DayPicker", "DayPage", failedPicker(), {}, "The days could not be read.", {} },
    { "ProfilePicker", "SelectProfile", failedPicker(), {}, "The profiles could not be read.", {} },
    { "ProfileSessions", "Profile",
        { { "studentId", "1" }, { "studentFullName", "Ann Lee" }, { "locationId", "1" },
            { "previousPage", "BarcodeScan" } },
        {}, "Lesson Lookup Failed", { "Looks like there's a problem" } },
    { "SessionList", "SessionSelect", {}, {}, "The lessons could not be read.",
        { "You have no lessons on the date and location selected above." } },
    { "Register", "AdminAttendance", failedRegisterOpening(), {}, "The register could not be read.",
        { "No results to display." } },
    { "CrossTraining", "CrossTraining",
        { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
            { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } },
        {}, "The list of people could not be read.", { "No results to display." } },
    { "Appointments", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } }, {},
        "The appointments could not be read.", { "There are no prospect appointments today." } },
    { "PersonRecord", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } }, {},
        "The record could not be read from this device's database.", kRecordEmpty },
    { "ProspectRecord", "ProspectDetails", { { "personId", "2" }, { "clientId", "1" } }, {},
        "The record could not be read from this device's database.", kRecordEmpty },
    { "SelfCheckInLocations", "SelfCheckInModes", { { "hasLessons", "true" } }, {},
        "The locations could not be read.", {} },
    { "QrCodeLocations", "QRCodeLocation", { { "hasLessons", "true" } }, {}, "The locations could not be read.", {} },
    { "SchoolChoice", "SchoolSelect", {}, {}, "The schools could not be read.", {} },
    { "NewPersonForm", "CreateNewPerson", { { "currentClientId", "1" } }, {},
        "The data for a new person could not be read.", {} },
    { "FirstDownload", "Wait", {}, {}, "The data on this device could not be read.", {} },
    { "SettingsLastSync", "Sync", {}, {}, "since the last sync, whose time could not be read", { "since never" } },
    { "SettingsTableCounts", "Sync", {}, [](FFRouter *r) { tapOnFailedPage(r, "SyncShowTables"); },
        "The table counts could not be read.", {} },
    { "HomeSelfCheckIn", "Home", {}, [](FFRouter *r) { tapOnFailedPage(r, "HomeSelfCheckIn"); },
        "The lessons of today could not be read.", {} },
    { "HomeQrCode", "Home", {}, [](FFRouter *r) { tapOnFailedPage(r, "HomeDisplayQRCode"); },
        "The lessons of today could not be read.", {} },
};

} // namespace

TEST_P(FailedReads, SayTheyFailedNeverThatThereIsNothing)
{
    const FailedReadCase &c = std::get<0>(GetParam());
    ASSERT_NO_FATAL_FAILURE(failTheDatabase(std::get<1>(GetParam())));
    FFRouter *router = open(c.route, c.params);
    // The reach actions look for widgets on the current page, so the route must be shown first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    if (c.reach) {
        ASSERT_NO_FATAL_FAILURE(c.reach(router));
    }
    // Gathers every shown text into one string. It is rebuilt on each poll because the page
    // changes while it waits for its read.
    const auto shown = [&] { return shownTexts().join(QStringLiteral(" | ")); };
    // The 10 s wait lets a turning circle or a loading state come before the failure message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().contains(c.failure); }, 10000))
        << "not said: " << c.failure.toStdString() << "\nshown: " << shown().toStdString();
    for (const QString &none : c.empty)
        EXPECT_FALSE(shown().contains(none)) << "said as an empty answer: " << none.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedReads,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Failing::Damaged, Failing::Closed)),
    [](const auto &info) {
        // For example, the first case with a damaged file becomes "BarcodeLookup_Damaged".
        return std::string(std::get<0>(info.param).label)
            + (std::get<1>(info.param) == Failing::Damaged ? "_Damaged" : "_Closed");
    });
