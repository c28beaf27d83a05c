/*
 * Tests the page that lists a day's sessions for the current school and location.
 * SessionSelectTest seeds two locations and two people, opens the page through the router, and
 * waits for its first load. Its helpers read the visible session cards by object name and drive
 * the date picker dialog, each waiting for the page's load count to rise. The tests cover card
 * order and texts, the empty view, tapping through to the register with the session's parameters,
 * the date range, keeping the location and date choices together, school zero, pull to refresh,
 * and reloading after a sync.
 */
#include "support/calendar_texts.h"
#include "admin_fixture.h"

#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>

// The session picker: the day's sessions for the school and location, the
// date picker, and where a tap leads.
class SessionSelectTest : public ::testing::Test, protected AdminFixture
{
protected:
    void SetUp() override
    {
        setUpAdmin();
        location(1, "Main Hall");
        // Exactly 30 characters long. A card shows the first 29 plus an ellipsis, while the
        // drop-down menu shows the full name.
        location(2, "A hall whose name runs to 30 c");
        person(10, "Ann", "Lee");
        person(11, "Bob", "Ray");
    }
    void TearDown() override { tearDownAdmin(); }

    SessionSelectWidget *openPicker()
    {
        openRouter("SessionSelect");
        SessionSelectWidget *page = current<SessionSelectWidget>();
        EXPECT_TRUE(page);
        // Waits for the first load so that cards, or the empty view, already exist. EXPECT rather
        // than ASSERT means a missing page still returns null to the caller.
        EXPECT_TRUE(waitFor([&] { return page->loadsDone() >= 1; }));
        return page;
    }

    QStringList cardNames(SessionSelectWidget *page) const
    {
        QStringList out;
        for (QWidget *card : page->listArea()->widget()->findChildren<QWidget *>()) {
            // Skips other children and hidden cards, so only the cards on show are counted, in the
            // order findChildren returns them.
            if (!card->objectName().startsWith("SessionCard_") || card->isHidden())
                continue;
            out << card->findChild<QLabel *>("SessionCardName")->text();
        }
        return out;
    }

    QString cardText(SessionSelectWidget *page, qint64 sessionId, const char *line) const
    {
        QWidget *card = page->findChild<QWidget *>(QStringLiteral("SessionCard_%1").arg(sessionId));
        // Returns marker strings instead of null, so a missing card or line shows up as a failed
        // comparison, not a crash; the first test relies on "no line" for a card without the
        // closed label.
        if (!card)
            return "no card";
        QLabel *l = card->findChild<QLabel *>(line);
        return l ? l->text() : QString("no line");
    }

    // Opens the date picker; `answer` chooses a day (or cancels with none).
    void pick(SessionSelectWidget *page, std::optional<QDate> answer, QDate *initial = nullptr,
        QDate *first = nullptr, QDate *last = nullptr)
    {
        // Reads the count before opening, so the final wait needs a reload caused by this pick.
        const int before = page->loadsDone();
        QTest::mouseClick(page->findChild<QWidget *>("SessionSelectCalendar"), Qt::LeftButton);
        QCalendarWidget *calendar = nullptr;
        // The dialog appears after the click, so the lookup is polled; the selected date and the
        // range are captured before anything changes them.
        ASSERT_TRUE(waitFor([&] { return (calendar = m_window->findChild<QCalendarWidget *>("DatePickerCalendar")); }));
        if (initial)
            *initial = calendar->selectedDate();
        if (first)
            *first = calendar->minimumDate();
        if (last)
            *last = calendar->maximumDate();
        QWidget *box = m_window->findChild<QWidget *>("DatePicker");
        if (answer) {
            calendar->setSelectedDate(*answer);
            QTest::mouseClick(box->findChild<QPushButton *>("DatePickerOk"), Qt::LeftButton);
        } else {
            QTest::mouseClick(box->findChild<QPushButton *>("DatePickerCancel"), Qt::LeftButton);
        }
        // OK and Cancel are both expected to reload the page; a cancel returns the list to today.
        ASSERT_TRUE(waitFor([&] { return page->loadsDone() > before; }));
        // Deletes the closed dialog now, so the next pick cannot find the old calendar by name.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SessionSelectTest, ListsTheDaysSessionsWithTheirCountsTimesAndLocations)
{
    occurrence(1, kToday, "18:00 - 19:00", "Seniors", 1, 1, QVariant(), 0);
    occurrence(2, kToday, "09:00 - 10:00", "Juniors", 1, 2);
    occurrence(3, kToday, QVariant(), "Open mat", 1, 9);
    occurrence(4, "2026-03-13", "09:00 - 10:00", "Tomorrow");
    occurrence(5, kToday, "08:00 - 09:00", "Other school", 2, 1);
    sessionPerson(2, 10);
    sessionPerson(2, 11);
    attendance(10, 2, kToday, 1, 1);

    SessionSelectWidget *page = openPicker();
    // Sessions 4 (another date) and 5 (another school) are left out. The card without a time comes
    // first and the rest follow by start time: 09:00 before 18:00.
    EXPECT_EQ(cardNames(page), (QStringList { "Open mat", "Juniors", "Seniors" }));
    EXPECT_EQ(cardText(page, 2, "SessionCardCounts"), "Registered 1, Attended 1, Booked 1");
    EXPECT_EQ(cardText(page, 2, "SessionCardTime"), "09:00 - 10:00");
    // The 30-character location name is cut to 29 characters followed by an ellipsis.
    EXPECT_EQ(cardText(page, 2, "SessionCardLocation"), QString("A hall whose name runs to 30 ") + QChar(0x2026));
    // A missing time and a location id that was never seeded (9) both show " - ".
    EXPECT_EQ(cardText(page, 3, "SessionCardTime"), " - ");
    EXPECT_EQ(cardText(page, 3, "SessionCardLocation"), " - ");
    EXPECT_EQ(cardText(page, 1, "SessionCardClosed"), "  (Closed)");
    EXPECT_EQ(cardText(page, 2, "SessionCardClosed"), "no line");
    // The fixture's today is shown as day/month/year.
    EXPECT_EQ(page->dateLineText(), "Selected Date: 12/03/2026");
}

TEST_F(SessionSelectTest, CountsLineIsCutAtThirtyNineCharacters)
{
    QrySessionSelectRow row(QList<SqliteRow::Column> { { "Registered", qint64(1000000) }, { "Attended", qint64(1000000) },
        { "Booked", qint64(100000) } });
    // Worked cut: "Registered 1000000, " is 20 characters and "Attended 1000000, " is 18 more,
    // making 38, so one letter of "Booked" fits before the ellipsis.
    EXPECT_EQ(sessionCountsText(row), QString("Registered 1000000, Attended 1000000, B") + QChar(0x2026));
}

TEST_F(SessionSelectTest, NoSessionShowsTheEmptyViewWithoutPull)
{
    occurrence(4, "2026-03-13", "09:00 - 10:00", "Tomorrow");
    SessionSelectWidget *page = openPicker();
    auto *empty = page->findChild<NoDataWidget *>("SessionSelectEmpty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "You have no lessons on the date and location selected above.");
    // With no sessions, pulling is disabled, and a refresh requests no sync.
    EXPECT_FALSE(page->listArea()->pullEnabled());
    runSync(page->listArea()->refresh());
    EXPECT_TRUE(m_syncRequests.isEmpty());
}

struct TapCase
{
    const char *label;
    // A null value means the session has no time.
    QVariant time;
    qint64 bookingCondition;
    qint64 type;
    // The expected flag: in these cases it is false only where bookingCondition is 1.
    bool bookingEnabled;
};

class SessionTapTest : public SessionSelectTest, public ::testing::WithParamInterface<TapCase>
{
};

TEST_P(SessionTapTest, TapOpensTheRegisterWithTheSessionsParameters)
{
    const TapCase &c = GetParam();
    occurrence(7, kToday, c.time, "Kids & Teens", 1, 1, QVariant(), 1, c.type, c.bookingCondition);
    sessionPerson(7, 10);
    SessionSelectWidget *page = openPicker();
    QWidget *card = page->findChild<QWidget *>("SessionCard_7");
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton);
    // If the second click had opened anything, the stack check below would show a second register
    // page.
    QTest::mouseClick(card, Qt::LeftButton); // the second tap of a double tap starts nothing
    ASSERT_EQ(route(), "AdminAttendance");
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "Home", "SessionSelect", "AdminAttendance" }));
    const QVariantMap p = currentParams();
    EXPECT_EQ(p.value("sessionId").toLongLong(), 7);
    EXPECT_EQ(p.value("sessionDate").toString(), kToday);
    EXPECT_EQ(p.value("sessionName").toString(), "Kids & Teens");
    EXPECT_EQ(p.value("clientId").toLongLong(), 1);
    EXPECT_EQ(p.value("sessionType").toLongLong(), c.type);
    EXPECT_EQ(p.value("bookingEnabled").toBool(), c.bookingEnabled);
    // A null time is passed as a null parameter and is left out of the route's location string
    // completely.
    EXPECT_EQ(p.value("sessionTime"), c.time.isNull() ? QVariant() : c.time);
    EXPECT_EQ(m_router->currentLocation().contains("sessionTime"), !c.time.isNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionTapTest,
    ::testing::Values(TapCase { "no booking needed", "10:00 - 11:00", 1, 2, false },
        TapCase { "booking needed", "10:00 - 11:00", 0, 1, true },
        TapCase { "other condition", "10:00 - 11:00", 2, 2, true },
        TapCase { "no time", QVariant(), 1, 2, false }),
    [](const auto &info) {
        std::string s = info.param.label;
        // gtest names cannot contain spaces, so the labels have them replaced with underscores.
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

TEST_F(SessionSelectTest, ProspectsOnDayPassesTheQueryDate)
{
    SessionSelectWidget *page = openPicker();
    pick(page, QDate(2026, 3, 20));
    QTest::mouseClick(page->findChild<QWidget *>("ProspectsOnDay"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return route() == "AppointmentList"; }));
    // The prospects button carries the picked day, not today, as showDate.
    EXPECT_EQ(currentParams().value("showDate").toDateTime().date(), QDate(2026, 3, 20));
}

// On a machine set up in German the picker names months and days in English, like its buttons.
TEST_F(SessionSelectTest, TheDatePickerSpeaksTheApplicationsLanguage)
{
    // Lives for the whole test, so the page and the picker are built while it is in place.
    const GermanMachine german;
    SessionSelectWidget *page = openPicker();
    QTest::mouseClick(page->findChild<QWidget *>("SessionSelectCalendar"), Qt::LeftButton);
    QCalendarWidget *calendar = nullptr;
    ASSERT_TRUE(waitFor([&] { return (calendar = m_window->findChild<QCalendarWidget *>("DatePickerCalendar")); }));
    // The calendar opens on today, so it shows March; its month and day names are compared with
    // the English ones.
    EXPECT_EQ(calendarWords(calendar), englishCalendarWords(QStringLiteral("March")));
    QWidget *box = m_window->findChild<QWidget *>("DatePicker");
    EXPECT_EQ(box->findChild<QPushButton *>("DatePickerCancel")->text(), QStringLiteral("Cancel"));
    const int before = page->loadsDone();
    // Pressing OK without choosing keeps today but still reloads, and the date line does not
    // change.
    QTest::mouseClick(box->findChild<QPushButton *>("DatePickerOk"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return page->loadsDone() > before; }));
    EXPECT_EQ(page->dateLineText(), "Selected Date: 12/03/2026");
}

TEST_F(SessionSelectTest, DatePickerOffersFourWeeksBackAndTwoAheadAndCancelReturnsToToday)
{
    occurrence(1, kToday, "09:00 - 10:00", "Today");
    occurrence(2, "2026-03-20", "09:00 - 10:00", "Later");
    sessionPerson(1, 10);
    sessionPerson(2, 10);
    SessionSelectWidget *page = openPicker();

    // Cancelled before any pick: still today.
    QDate initial, first, last;
    pick(page, std::nullopt, &initial, &first, &last);
    // Range example: today is 12/03/2026, the first day is 12/02/2026 (28 days back in that
    // February) and the last is 26/03/2026 (14 days ahead).
    EXPECT_EQ(initial, QDate(2026, 3, 12));
    EXPECT_EQ(first, QDate(2026, 2, 12));
    EXPECT_EQ(last, QDate(2026, 3, 26));
    EXPECT_EQ(cardNames(page), QStringList { "Today" });
    EXPECT_EQ(page->dateLineText(), "Selected Date: 12/03/2026");

    pick(page, QDate(2026, 3, 20));
    EXPECT_EQ(cardNames(page), QStringList { "Later" });
    EXPECT_EQ(page->dateLineText(), "Selected Date: 20/03/2026");

    // A second opening starts at today again; cancelling after a pick returns to today.
    pick(page, std::nullopt, &initial);
    // The picker opens on today, not on the day picked before, and a cancel brings the list back
    // to today.
    EXPECT_EQ(initial, QDate(2026, 3, 12));
    EXPECT_EQ(cardNames(page), QStringList { "Today" });
    EXPECT_EQ(page->dateLineText(), "Selected Date: 12/03/2026");
}

TEST_F(SessionSelectTest, LocationAndDateChoicesKeepEachOther)
{
    occurrence(1, kToday, "09:00 - 10:00", "Hall today", 1, 1);
    occurrence(2, kToday, "10:00 - 11:00", "Annex today", 1, 2);
    occurrence(3, "2026-03-20", "09:00 - 10:00", "Annex later", 1, 2);
    for (qint64 s : { 1, 2, 3 })
        sessionPerson(s, 10);
    SessionSelectWidget *page = openPicker();
    // The locations load separately from the sessions, so the menu is only read once the field has
    // them.
    ASSERT_TRUE(waitFor([&] { return page->locationField()->hasLocations(); }));
    auto *drop = page->locationField()->dropDown();
    // The menu lists " All Locations" with its leading space first, then the location names in
    // alphabetical order, so index 1 is location 2.
    EXPECT_EQ(drop->menuLabels(), (QStringList { " All Locations", "A hall whose name runs to 30 c", "Main Hall" }));
    int loads = page->loadsDone();
    drop->chooseIndex(1);
    ASSERT_TRUE(waitFor([&] { return page->loadsDone() > loads; }));
    EXPECT_EQ(cardNames(page), QStringList { "Annex today" });

    // Changing the date keeps location 2, which the model's locationChoice confirms.
    pick(page, QDate(2026, 3, 20));
    EXPECT_EQ(cardNames(page), QStringList { "Annex later" });
    EXPECT_EQ(page->model()->locationChoice, 2);

    loads = page->loadsDone();
    // Changing the location keeps the picked date. The location choice is driven directly, and the
    // returned task is run to completion.
    QCoro::Task<void> back = page->chooseLocation(1);
    runSync(std::move(back));
    EXPECT_TRUE(cardNames(page).isEmpty()); // the hall has nothing on that date
    EXPECT_EQ(page->dateLineText(), "Selected Date: 20/03/2026");
}

TEST_F(SessionSelectTest, SchoolZeroListsEverySchool)
{
    // Client id 0 takes away the school condition, so both schools' sessions are listed, in
    // start-time order.
    FFAppState::instance().setClientId(0);
    occurrence(1, kToday, "09:00 - 10:00", "North class", 1, 1);
    occurrence(2, kToday, "10:00 - 11:00", "South class", 2, 1);
    sessionPerson(1, 10);
    sessionPerson(2, 10);
    SessionSelectWidget *page = openPicker();
    EXPECT_EQ(cardNames(page), (QStringList { "North class", "South class" }));
}

TEST_F(SessionSelectTest, PullAsksForATrackTwoSyncAndReloads)
{
    occurrence(1, kToday, "09:00 - 10:00", "Juniors");
    sessionPerson(1, 10);
    SessionSelectWidget *page = openPicker();
    // Sessions added after the page opened only appear after the refresh below.
    occurrence(2, kToday, "10:00 - 11:00", "Seniors");
    sessionPerson(2, 10);
    runSync(page->listArea()->refresh());
    // The refresh records exactly one sync request, for track 2, then reloads and picks up the new
    // session.
    EXPECT_EQ(m_syncRequests, QList<int> { 2 });
    EXPECT_EQ(cardNames(page), (QStringList { "Juniors", "Seniors" }));
}

TEST_F(SessionSelectTest, SyncCompletedReloadsAPageUnderTheRegister)
{
    occurrence(1, kToday, "09:00 - 10:00", "Juniors");
    sessionPerson(1, 10);
    SessionSelectWidget *page = openPicker();
    QTest::mouseClick(page->findChild<QWidget *>("SessionCard_1"), Qt::LeftButton);
    ASSERT_EQ(route(), "AdminAttendance");
    attendance(11, 1, kToday, 1, 0);
    const int loads = page->loadsDone();
    // Setting syncCompleted reloads the picker even while it lies under the register. The wait
    // also needs the flag to be false again, so the page resets it after handling it.
    FFAppState::instance().update([] { FFAppState::instance().syncCompleted = true; });
    ASSERT_TRUE(waitFor([&] { return page->loadsDone() > loads && !FFAppState::instance().syncCompleted; }));
    EXPECT_EQ(cardText(page, 1, "SessionCardCounts"), "Registered 1, Attended 1, Booked 0");
    EXPECT_EQ(route(), "AdminAttendance");
}

// The location drop-down: 160 by 48, the field the whole box, its text clear of the outline.
TEST_F(SessionSelectTest, TheLocationDropDownIs160By48)
{
    occurrence(2, kToday, "09:00 - 10:00", "Juniors", 1, 2);
    SessionSelectWidget *page = openPicker();
    TesselDropDownBase *drop = nullptr;
    ASSERT_TRUE(waitFor([&] {
        drop = page->locationField()->findChild<TesselDropDownBase *>();
        return drop && drop->isVisible();
    }));
    // Lets the layout give the drop-down its final size before it is measured.
    QCoreApplication::sendPostedEvents(); // the layout places it
    EXPECT_EQ(drop->size(), QSize(160, 48));
    auto *combo = drop->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->size(), QSize(160, 48));
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    // The edit field's rectangle, computed by the combo's own style, must start at least 8 pixels
    // in and be at least one line of text tall.
    const QRect text = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    EXPECT_GE(text.left(), 8);
    EXPECT_GE(text.height(), combo->fontMetrics().height());
    // "All Locations" fits beside the arrow.
    EXPECT_LE(combo->fontMetrics().horizontalAdvance(drop->displayedText()), text.width());
}
