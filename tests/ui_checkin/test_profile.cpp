/*
 * Tests the profile page that a scan opens. On opening, the page checks a person into the one
 * session they can attend without a tap, shows the failure sheet when nothing is open, or
 * otherwise waits with tiles coloured by eligibility. Taps select sessions in tap order, and
 * Register or Register for all writes attendance under the package allowance rules. Faults, double
 * taps, taps during a submission and pages closed part-way through write each session at most once
 * and move the kiosk no further. The last group checks where Cancel and the back arrow lead, based
 * on previousPage.
 */
#include "kiosk_fixture.h"

#include "support/database_gate.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QSignalSpy>

namespace {

// ARGB tile colours: grey for a session that cannot be chosen, green for a selected one, orange
// for one offered but not selected.
const QColor kGrey(0xFF807E7C);
const QColor kGreen(0xFF04A24C);
const QColor kOrange(0xFFEC7700);

// ---- opening

TEST_F(Kiosk, OneEligibleSessionIsCheckedInWithoutATap)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    sessionPerson(10, 1);

    // With the default arguments, the way back is BarcodeScan.
    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(attendedRows(1), 1);
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
    EXPECT_EQ(m_sounds, QList<ResultSound> { ResultSound::success });
    // One sync request, after the write.
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    // No sheet is left open once the kiosk is back on the scan page.
    EXPECT_TRUE(openResultSheets(window()).isEmpty());
    // The scan page it returns to has location 0.
    EXPECT_EQ(page<BarcodeScanWidget>()->model()->locationId(), 0);
    (void)w;
}

TEST_F(Kiosk, NoOpenSessionShowsTheFailureSheetAndGoesBack)
{
    person(1, "Amy", "Pond");
    // Nothing is open for this person today, so the page shows the failure sheet and still sends a
    // sync request.
    openProfile(1, QStringLiteral("BarcodeScan"));
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(m_sheets, QStringList { "FailedWidget: Looks like there's a problem" });
    EXPECT_EQ(m_sounds, QList<ResultSound> { ResultSound::failure });
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

// A reason why a single session is not checked in on its own: it is full, or it needs a booking.
struct AutoCase
{
    const char *label;
    // 0 needs a booking (NeedsBookingNotBooked); the Full case uses 1.
    qint64 bookingCondition;
    // Valid only in the Full case; an invalid value takes the Booking Required branch below.
    QVariant capacity;
    // True gives person 1 an attendance row for the session instead of session membership.
    bool booked;
};

void PrintTo(const AutoCase &c, std::ostream *os)
{
    *os << c.label;
}

class NotEligibleAlone : public KioskParam<AutoCase>
{
};

TEST_P(NotEligibleAlone, WaitsForThePersonAndAnswersTheTapWithItsDialog)
{
    const AutoCase &c = GetParam();
    person(1, "Amy", "Pond");
    person(2, "Rory", "Williams");
    today(10, "Juniors", "10:00 - 11:00", c.bookingCondition, c.capacity);
    if (c.booked)
        attendance(1, 10, kToday, 0, 1);
    else
        sessionPerson(10, 1);
    attendance(2, 10, kToday, 1, 0); // fills a capacity of 1

    ProfileWidget *w = openProfile(1);
    // The page stays on Profile, because its one session is not eligible.
    ASSERT_TRUE(waitOpened(w));
    EXPECT_EQ(route(), "Profile");
    ASSERT_EQ(w->tiles().size(), 1);
    SessionTile *tile = w->tiles().first();
    // Grey means the tile cannot be chosen, and with nothing chosen Register stays disabled.
    EXPECT_EQ(tile->colour(), kGrey);
    EXPECT_FALSE(w->registerButton()->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitAlert());
    if (c.capacity.isValid()) {
        EXPECT_EQ(alert()->title(), "Lesson is Full");
        EXPECT_EQ(
            alert()->text(), "Sorry, the lesson capacity has been reached. Please see your instructor for assistance.");
        // A full session's tile says so in its name.
        EXPECT_TRUE(tile->nameText().contains("FULL!"));
    } else {
        EXPECT_EQ(alert()->title(), "Booking Required");
        EXPECT_EQ(alert()->text(), "You need to book this lesson before marking attendance.");
    }
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert() == nullptr; }, 2000));
    // A tap on a grey tile selects nothing.
    EXPECT_TRUE(w->model()->selectedSessionIds.isEmpty());
    EXPECT_EQ(attendedRows(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotEligibleAlone,
    ::testing::Values(
        AutoCase { "Full", 1, QVariant(1), true }, AutoCase { "NeedsBookingNotBooked", 0, QVariant(), false }));

// ---- tiles and selection

TEST_F(Kiosk, TilesToggleInTheOrderTappedAndRegisterWritesTheSelection)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    today(12, "Open Mat", "12:00 - 13:00");
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    sessionPerson(12, 1);

    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    ASSERT_EQ(w->tiles().size(), 3);
    EXPECT_EQ(w->tiles()[0]->nameText(), "Juniors");
    EXPECT_EQ(w->tiles()[0]->timeText(), "10:00 - 11:00");
    EXPECT_EQ(w->tiles()[2]->nameText(), "Open Mat");
    for (SessionTile *t : w->tiles())
        EXPECT_EQ(t->colour(), kOrange);
    EXPECT_FALSE(w->registerButton()->isEnabled());

    // Tapped as Seniors, Juniors, Open Mat; the selection keeps tap order, not tile order.
    QTest::mouseClick(w->tiles()[1], Qt::LeftButton);
    QTest::mouseClick(w->tiles()[0], Qt::LeftButton);
    QTest::mouseClick(w->tiles()[2], Qt::LeftButton);
    QTest::mouseClick(w->tiles()[2], Qt::LeftButton); // tapped twice: out again
    EXPECT_EQ(w->model()->selectedSessionIds, (QList<qint64> { 11, 10 }));
    EXPECT_EQ(w->tiles()[0]->colour(), kGreen);
    EXPECT_EQ(w->tiles()[1]->colour(), kGreen);
    EXPECT_EQ(w->tiles()[2]->colour(), kOrange);
    ASSERT_TRUE(w->registerButton()->isEnabled());

    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    // The sheet names the sessions in selection order.
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Seniors, Juniors" });
    EXPECT_EQ(attendedRows(1), 2);
    // The session that was tapped out gets no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 12"), 0);
    // One sync request covers the whole submission.
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

TEST(SessionTileText, MissingTimeShowsADash)
{
    // A bare row whose SessionTime is null.
    const SessionTile tile(QryProfileRow({ { "SessionId", qint64(3) }, { "SessionName", "Open Mat" },
        { "SessionTime", QVariant() }, { "SessionType", qint64(2) }, { "BookingCondition", qint64(1) },
        { "IsFull", qint64(0) }, { "IsRegistered", qint64(0) } }));
    EXPECT_EQ(tile.timeText(), "-");
    EXPECT_EQ(tile.nameText(), "Open Mat");
    // Tiles have a fixed width of 250.
    EXPECT_EQ(tile.width(), 250);
}

TEST_F(Kiosk, RegisterForAllTakesEveryEligibleSession)
{
    person(1, "Amy", "Pond");
    person(2, "Rory", "Williams");
    today(10, "Juniors");
    today(11, "Seniors", "11:00 - 12:00", 0); // needs booking, not booked
    today(12, "Sparring", "12:00 - 13:00", 1, 1);
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    sessionPerson(12, 1);
    attendance(2, 12, kToday, 1, 0); // full

    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    ASSERT_EQ(w->tiles().size(), 3);
    // Register for all skips the session that needs booking and the full one, so only Juniors is
    // written.
    QTest::mouseClick(w->registerAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = 1 AND Attended = 1"), 1);
}

TEST_F(Kiosk, RegisterForAllWithNothingEligibleSaysNothingWasSelected)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors", "10:00 - 11:00", 0);
    today(11, "Seniors", "11:00 - 12:00", 0);
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    // An empty previousPage makes the way back MonthPage.
    ProfileWidget *w = openProfile(1, QString());
    ASSERT_TRUE(waitOpened(w));
    QTest::mouseClick(w->registerAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("MonthPage"));
    // With nothing eligible, the success sheet says so and nothing is written.
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: Nothing was selected" });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

// ---- allowance rules

struct AllowanceCase
{
    const char *label;
    bool sessionPackage; // the package covers the session (else an open package)
    qint64 weekly; // lessons a week
    bool usedThisWeek; // one lesson of the package attended on Monday
    bool overtraining;
    const char *failure; // nullptr: written
};

void PrintTo(const AllowanceCase &c, std::ostream *os)
{
    *os << c.label;
}

class Allowance : public KioskParam<AllowanceCase>
{
};

TEST_P(Allowance, DecidesTheCheckIn)
{
    const AllowanceCase &c = GetParam();
    // Overtraining is set on the client; the last case shows it letting a used-up session package
    // through.
    client(1, c.overtraining);
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    today(11, "Seniors", "11:00 - 12:00");
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    package(1, c.weekly, 0);
    // Person 1 holds package 1.
    holds(1, 1);
    // Covering Juniors and the Monday class 20 makes it a session package; without covers it is an
    // open package.
    if (c.sessionPackage) {
        covers(1, 10);
        covers(1, 20);
    }
    if (c.usedThisWeek) {
        // Monday's attended class 20 uses one lesson of this week's allowance.
        occurrence(20, "2025-03-10", "10:00 - 11:00", "Monday class");
        attendance(1, 20, "2025-03-10", 1, 0);
    }

    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    ASSERT_EQ(w->tiles().size(), 2);
    QTest::mouseClick(w->tiles()[0], Qt::LeftButton); // Juniors
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    if (!c.failure) {
        ASSERT_TRUE(waitRoute("BarcodeScan"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10 AND Attended = 1"), 1);
        EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
        return;
    }
    ASSERT_TRUE(waitAlert());
    EXPECT_EQ(alert()->title(), "Attendance Failed");
    EXPECT_EQ(alert()->text(), c.failure);
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    // Waits until the register rows have been read again after the refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->model()->registerRows.has_value(); }, 5000));
    EXPECT_EQ(route(), "Profile");
    // The submission is marked failed, and the selection is kept for another try.
    EXPECT_EQ(w->model()->registerSubmitResult, false);
    EXPECT_EQ(w->model()->selectedSessionIds, QList<qint64> { 10 });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10"), 0);
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_TRUE(m_sounds.isEmpty());
    // A refused check-in still sends one sync request.
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

// Weekly 1 with Monday used leaves no room, while weekly 2 leaves one lesson. An open package not
// used this week has room, and overtraining lets the used-up session package through.
INSTANTIATE_TEST_SUITE_P(Cases, Allowance,
    ::testing::Values(AllowanceCase { "SessionPackageUsedUp", true, 1, true, false,
                          "You have no more package allowance for this lesson" },
        AllowanceCase { "SessionPackageWithRoom", true, 2, true, false, nullptr },
        AllowanceCase {
            "OpenAllowanceUsedUp", false, 1, true, false, "You have no more package allowance for lessons" },
        AllowanceCase { "OpenAllowanceWithRoom", false, 1, false, false, nullptr },
        AllowanceCase { "OvertrainingAllowed", true, 1, true, true, nullptr }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Kiosk, SecondOfThreeFailsAfterTheFirstIsWritten)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    today(12, "Kids", "12:00 - 13:00", 1, QVariant(), 1); // not counted against packages
    for (qint64 s : { 10, 11, 12 })
        sessionPerson(s, 1);
    package(1, 1, 0); // an open allowance of one a week
    holds(1, 1);

    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    ASSERT_EQ(w->tiles().size(), 3);
    // Selects all three tiles: Juniors, Seniors and Kids.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w->tiles()[i], Qt::LeftButton);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    ASSERT_TRUE(waitAlert());
    // Juniors takes the one open lesson, so Seniors is refused, and Kids, which comes after it, is
    // not written either.
    EXPECT_EQ(alert()->text(), "You have no more package allowance for lessons");
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->model()->registerRows.has_value(); }, 5000));
    // Juniors' row is kept and has not yet been synced.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10 AND Attended = 1 AND SyncComplete = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId IN (11, 12)"), 0);
    // The unwritten sessions stay selected, in their order.
    EXPECT_EQ(w->model()->selectedSessionIds, (QList<qint64> { 11, 12 }));
    // The re-read list no longer offers the session just written.
    EXPECT_EQ(w->tiles().size(), 2);
}

TEST_F(Kiosk, AProspectGetsAnAppointment)
{
    person(5, "Clara", "Oswald", QVariant(), 16);
    today(10, "Trial class");
    sessionPerson(10, 5);
    // The third argument makes the person a prospect, whose check-in is written as an Appointment
    // named after the session.
    openProfile(5, QStringLiteral("BarcodeScan"), true);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment WHERE PersonId = 5 AND SessionId = 10 AND SessionDate = ? "
                    "AND Attended = 1 AND SyncComplete = 0 AND AppointmentName = 'Trial class'",
                  { kToday }),
        1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

// ---- faults

TEST_F(Kiosk, ADatabaseErrorShowsAFailureNotTheSuccessSheet)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    today(11, "Seniors", "11:00 - 12:00", 1, QVariant(), 1);
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    // Created only once the page is open, so only the submission's inserts abort with the
    // disk-full error.
    exec("CREATE TRIGGER NoWrites BEFORE INSERT ON Attendance BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
         "END");
    QTest::mouseClick(w->registerAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitAlert());
    EXPECT_EQ(alert()->title(), "Attendance Failed");
    // The alert shows fixed text, not the database's message.
    EXPECT_EQ(alert()->text(), "The attendance could not be saved. Please try again or see your instructor.");
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->model()->allRows.has_value(); }, 5000));
    // The failed submission is recorded in allSubmitResult, and no row remains.
    EXPECT_EQ(w->model()->allSubmitResult, false);
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_EQ(route(), "Profile");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

TEST_F(Kiosk, BothButtonsAtOnceWriteEachSessionOnce)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    today(11, "Seniors", "11:00 - 12:00");
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    exec("CREATE TABLE Writes (SessionId integer)");
    exec("CREATE TRIGGER CountWrites AFTER INSERT ON Attendance BEGIN INSERT INTO Writes VALUES (NEW.SessionId); END");
    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    // Register for all, Register and Cancel in one burst; the trigger counts two inserts, one per
    // session, and only one sheet shows.
    QTest::mouseClick(w->tiles()[0], Qt::LeftButton);
    QTest::mouseClick(w->registerAllButton(), Qt::LeftButton);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Writes"), 2);
    EXPECT_EQ(m_sheets.size(), 1);
}

TEST_F(Kiosk, TapsDuringASubmissionChangeNothingItWrites)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    today(12, "Open Mat", "12:00 - 13:00");
    for (qint64 s : { 10, 11, 12 })
        sessionPerson(s, 1);
    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    QTest::mouseClick(w->tiles()[0], Qt::LeftButton);
    QTest::mouseClick(w->tiles()[1], Qt::LeftButton);
    QTest::mouseClick(w->registerButton(), Qt::LeftButton);
    // submitting() is already true right after the click, before the worker has run.
    ASSERT_TRUE(w->model()->submitting());
    // While the first read runs on the worker: one more session in, one out.
    QTest::mouseClick(w->tiles()[2], Qt::LeftButton);
    QTest::mouseClick(w->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    // The write uses the selection as it was when Register was tapped.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId IN (10, 11) AND Attended = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 12"), 0);
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors, Seniors" });
}

TEST_F(Kiosk, AScreenClosedMidSubmissionWritesAndNavigatesNoMore)
{
    person(1, "Amy", "Pond");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    ProfileWidget *w = openProfile(1);
    ASSERT_TRUE(waitOpened(w));
    auto gate = std::make_unique<DatabaseGate>(); // the submission's job waits behind it
    QTest::mouseClick(w->registerAllButton(), Qt::LeftButton);
    ASSERT_TRUE(w->model()->submitting());
    router()->go("Home"); // before the job has run
    // Deletes the closed page now, before the job is let through.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Opens the gate so the waiting job can run.
    gate.reset();
    // The abandoned submission ends with its sync request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_syncRequests.size() == 1; }, 5000));
    EXPECT_EQ(route(), "Home");
    // The job finds its page gone and writes nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(Kiosk, APageClosedDuringTheSheetNavigatesNoMore)
{
    // A one-second sheet, long enough to navigate away while it shows.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.MessageDisplayTime = "1 second"; });
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    sessionPerson(10, 1);
    openProfile(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000));
    router()->go("Home"); // staff took the kiosk away meanwhile
    ASSERT_TRUE(QTest::qWaitFor([&] { return openResultSheets(window()).isEmpty(); }, 5000));
    // The opening's last step, after the way back, is the sync request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_syncRequests.isEmpty(); }, 5000));
    EXPECT_EQ(route(), "Home");
    // The row written before the sheet appeared still stands.
    EXPECT_EQ(attendedRows(1), 1);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 }); // the written row still goes up
}

TEST_F(Kiosk, TheTimedCloseClosesOnlyItsOwnSheet)
{
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.MessageDisplayTime = "1 second"; });
    person(1, "Amy", "Pond");
    today(10, "Juniors");
    sessionPerson(10, 1);
    openProfile(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000));
    ResultSheet *own = openResultSheets(window()).first();
    own->closeSheet(); // closed early
    // A second sheet, opened afterwards, which the first sheet's timer must not close.
    QPointer<ResultSheet> other = ResultSheet::open(window(), new SuccessWidget("Another"));
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_TRUE(other && other->isVisible());
    // Closes the second sheet so that it does not stay open.
    closeResultSheet(other);
}

// ---- the way back

struct BackCase
{
    const char *label;
    // nullopt drops the parameter, while an empty QString keeps it, empty.
    std::optional<QString> previousPage;
    const char *route;
    // The stack depth expected after Cancel.
    int depth;
};

void PrintTo(const BackCase &c, std::ostream *os)
{
    *os << c.label;
}

class WayBack : public KioskParam<BackCase>
{
};

TEST_P(WayBack, CancelReturnsToWhereTheCheckInStarted)
{
    const BackCase &c = GetParam();
    person(1, "Amy", "Pond");
    occurrence(10, kToday, "10:00 - 11:00", "Juniors", 1, 3, QVariant(), 1, 2, 0); // needs booking: stays
    sessionPerson(10, 1);
    router()->go("SelfCheckInModes");
    // The stack starts as SelfCheckInModes with Profile above it.
    router()->push("Profile",
        withoutNulls({ { "studentId", "1" }, { "previousPage", c.previousPage }, { "locationId", "3" },
            { "isProspect", "false" } }));
    auto *w = page<ProfileWidget>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitOpened(w));
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute(c.route));
    EXPECT_EQ(router()->depth(), c.depth);
    const QString location = router()->currentLocation();
    // Every way back carries locationId 3.
    EXPECT_TRUE(location.contains("locationId=3")) << location.toStdString();
    if (QString(c.route) == "MonthPage") {
        // In every fallback case, MonthPage gets originalPage as an empty string rather than no
        // value.
        EXPECT_EQ(placeholder()->params().value("originalPage").toString(), "");
        EXPECT_FALSE(placeholder()->params().value("originalPage").isNull());
    }
}

// Only BarcodeScan and ScanModeV2 are returned to. ScanModeV2 keeps SelfCheckInModes under it
// (depth 2), and the other cases leave a stack of one.
INSTANTIATE_TEST_SUITE_P(Cases, WayBack,
    ::testing::Values(BackCase { "BarcodeScan", QStringLiteral("BarcodeScan"), "BarcodeScan", 1 },
        BackCase { "ScanModeV2", QStringLiteral("ScanModeV2"), "ScanModeV2", 2 },
        BackCase { "Empty", QString(), "MonthPage", 1 }, BackCase { "Absent", std::nullopt, "MonthPage", 1 },
        BackCase { "Other", QStringLiteral("Home"), "MonthPage", 1 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Kiosk, BackArrowGoesToSelectProfileWithTheLocationOnly)
{
    person(1, "Amy", "Pond");
    // Opened with location 4, which is all the back arrow passes on.
    ProfileWidget *w = openProfile(1, QStringLiteral("BarcodeScan"), false, 4);
    // Becomes null once the left page is deleted.
    QPointer<ProfileWidget> left(w);
    QTest::mouseClick(w->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("SelectProfile"));
    EXPECT_EQ(router()->currentLocation(), "/selectProfile?locationId=4");
    // The abandoned opening does not move the kiosk again: the page has gone, and the read it started has
    // answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.isNull(); }, 5000));
    // Lets the read that the page started finish before the route is checked.
    settleDatabase();
    EXPECT_EQ(route(), "SelectProfile");
}

} // namespace
