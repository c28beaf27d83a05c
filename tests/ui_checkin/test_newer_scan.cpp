// A newer scan on the kiosk's scanner road: whatever waits for a student's tap
// gives way to it at once, as that tap would; a sheet that closes by itself is
// waited for; under a cover no scan may close (the staff lock, a staff dialog)
// the scan waits, but never more than 30 s, and is then dropped, not checked
// in late.
#include "scanner_road_fixture.h"

#include "support/message_capture.h"
#include "support/qt_printers.h"
#include "support/run_sync.h"
#include "support/timed_keys.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_dialog.h"

#include <QPushButton>
#include <functional>
#include <memory>

namespace {

// Declared ahead so that WaitCase's callbacks can take the fixture.
class NewerScan;

// One kiosk state that a newer scan can meet, with the lookups and profiles it should lead to.
struct WaitCase
{
    const char *label;
    // The school's data beyond the road's own, and the way to the waiting moment.
    std::function<void(NewerScan &)> reach;
    // What ends a cover no scan may close, after `heldSeconds`; none for the rest.
    std::function<void(NewerScan &)> release;
    // Seconds the kiosk clock is moved forward before release runs; the cases use 29 and 31, one
    // on each side of the limit.
    int heldSeconds;
    QString newer; // the newer scan
    QStringList lookups; // every code looked up, in order
    QList<qint64> profiles; // the people whose "Profile" opened, in order
};

void PrintTo(const WaitCase &c, std::ostream *os)
{
    *os << c.label;
}

// Joins the gtest parameter to the scanner road fixture; SetUp and TearDown call the fixture's own
// set-up and tear-down.
class NewerScan : public ::testing::TestWithParam<WaitCase>, public ScannerRoadFixture
{
public:
    void SetUp() override
    {
        setUpRoad();
        // Capture starts after set-up, so only what the test itself causes is logged.
        m_logged = std::make_unique<MessageCapture>();
    }
    void TearDown() override
    {
        m_logged.reset();
        // A lock task left by openLock is run to its end with runSync before the kiosk is torn
        // down.
        if (m_lock)
            runSync(std::move(*m_lock));
        tearDownRoad();
    }

    // Person 1's package has no lesson left this week.
    void allowanceUsedUp()
    {
        package(1, 1, 0);
        // Person 1 holds package 1 (one lesson a week), which covers sessions 10 and 20; the
        // attended Monday occurrence of 20 uses up the one lesson.
        holds(1, 1);
        covers(1, 10);
        covers(1, 20);
        occurrence(20, "2025-03-10", "10:00 - 11:00", "Monday class");
        attendance(1, 20, "2025-03-10", 1, 0);
    }
    ProfileWidget *waitProfileWaiting()
    {
        ProfileWidget *p = nullptr;
        // p is assigned inside the predicate so the page found can be returned; waitsForTap is
        // true only for a page that is waiting for a choice.
        const bool waiting = QTest::qWaitFor([&] { return (p = page<ProfileWidget>()) && p->waitsForTap(); }, 5000);
        return waiting ? p : nullptr;
    }
    bool waitAlertTitled(const char *title)
    {
        return QTest::qWaitFor([&] { return alert() && alert()->title() == QLatin1String(title); }, 5000);
    }
    void openLock()
    {
        // The PIN the lock accepts; tearDownRoad clears it again.
        InstallationSettings::instance().defaultAppPin = QStringLiteral("2468");
        // The task returned by navBioPin is kept so that TearDown can finish it.
        m_lock = navBioPin(scanPage());
        // The pad must have focus, since the scanner's keys go wherever the focus is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pad() && pad()->hasFocus(); }, 2000));
    }
    PinPadWidget *pad() const { return window()->findChild<PinPadWidget *>(); }
    // Something lies over the scanner page.
    bool covered() const
    {
        // Only direct children of the window count, and only visible overlays or PIN pads.
        for (QWidget *w : window()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && (qobject_cast<TesselOverlay *>(w) || qobject_cast<PinPadWidget *>(w)))
                return true;
        return false;
    }
    void openStaffDialog()
    {
        TesselDialog *d
            = TesselDialog::alert(window(), QStringLiteral("SessionExpiredDialog"), QStringLiteral("Session Expired"),
                QStringLiteral("Your session has expired."), QStringLiteral("Ok"), false);
        d->open();
        // Held in a QPointer so that closeDialog's check sees null if the dialog has been deleted.
        m_dialog = d;
        ASSERT_TRUE(QTest::qWaitFor([d] { return d->isVisible(); }, 2000));
    }

    TimedKeys m_keys;
    std::optional<QCoro::Task<void>> m_lock;
    QPointer<TesselDialog> m_dialog;
    std::unique_ptr<MessageCapture> m_logged; // what the kiosk says it dropped
};

TEST_P(NewerScan, GoesAheadWaitsOrIsDroppedByWhatItMeets)
{
    const WaitCase &c = GetParam();
    // A failed ASSERT inside reach only returns from the lambda, so the fatal failure is checked
    // here.
    c.reach(*this);
    if (HasFatalFailure())
        return;
    // TimedKeys sends the newer code and Enter as a scanner would.
    m_keys.scannerTypes(c.newer + QLatin1Char('\n'));
    if (c.release) {
        // Nothing gives way to it meanwhile.
        QCoreApplication::processEvents();
        EXPECT_TRUE(covered());
        // While covered, only the earlier codes have been looked up. For
        // TheStaffLockForLessThan30Seconds, the expected list {24681357} ends with the newer code,
        // so none has been looked up yet.
        EXPECT_EQ(lookups().size(), c.lookups.size() - (c.lookups.endsWith(c.newer) ? 1 : 0));
        // Moves the kiosk clock forward so that the release comes after that many seconds of being
        // held.
        m_clock.set(m_clock.nowLocal().addSecs(c.heldSeconds));
        c.release(*this);
    }
    // >= rather than ==, so that an extra lookup still settles and then fails the exact comparison
    // below.
    const bool settled = QTest::qWaitFor([&] { return lookups().size() >= c.lookups.size() && kioskIdle(); }, 10000);
    ASSERT_TRUE(settled) << "looked up: " << lookups().join(',').toStdString();
    // A last scan shows that nothing more was waiting.
    m_keys.pause(1000);
    // END is no known code, so its lookup ends on the Barcode not found alert waited for below.
    m_keys.scannerTypes("END\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookups().endsWith("END") && alert() != nullptr; }, 5000))
        << "looked up: " << lookups().join(',').toStdString();
    // The expected lookups followed by END and nothing else, so a scan still held back would have
    // shown up before END.
    EXPECT_EQ(lookups(), c.lookups + QStringList { "END" });
    EXPECT_EQ(m_profiles, c.profiles);
    // A newer code missing from the expected lookups was dropped, and the kiosk must log that
    // exactly once.
    const bool dropped = !c.lookups.contains(c.newer);
    EXPECT_EQ(m_logged->containing("dropped, not checked in late").size(), dropped ? 1 : 0)
        << m_logged->lines().join('\n').toStdString();
    // Closes END's alert so the kiosk is left idle for teardown.
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
}

// Cancels the PIN pad with its PinCancel button.
const auto closePad = [](NewerScan &t) {
    ASSERT_NE(t.pad(), nullptr);
    QTest::mouseClick(t.pad()->findChild<QPushButton *>("PinCancel"), Qt::LeftButton);
};
const auto closeDialog = [](NewerScan &t) {
    ASSERT_NE(t.m_dialog, nullptr);
    // The dialog's first button closes it.
    QTest::mouseClick(t.m_dialog->buttons().first(), Qt::LeftButton);
};

INSTANTIATE_TEST_SUITE_P(Covers, NewerScan,
    ::testing::Values(WaitCase { "BarcodeNotFound",
                          [](NewerScan &t) {
                              // ZZZ9 is no known code, so the newer scan meets the Barcode not
                              // found alert.
                              t.m_keys.scannerTypes("ZZZ9\n");
                              ASSERT_TRUE(t.waitAlertTitled("Barcode not found"));
                          },
                          {}, 0, "B200", { "ZZZ9", "B200" }, { 2 } },
        WaitCase { "AttendanceFailedAfterTheCheckInWithoutATap",
            [](NewerScan &t) {
                // Session 10 is person 1's only session, so A100 checks in without a tap and fails
                // on the used-up allowance.
                t.allowanceUsedUp();
                t.m_keys.scannerTypes("A100\n");
                ASSERT_TRUE(t.waitAlertTitled("Attendance Failed"));
            },
            {}, 0, "B200", { "A100", "B200" }, { 1, 2 } },
        WaitCase { "AttendanceFailedAfterRegister",
            [](NewerScan &t) {
                t.allowanceUsedUp();
                // A second session makes the profile wait for a choice before Register.
                t.today(11, "Seniors", "11:00 - 12:00");
                t.sessionPerson(11, 1);
                t.m_keys.scannerTypes("A100\n");
                ProfileWidget *p = t.waitProfileWaiting();
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(p->tiles().size(), 2);
                QTest::mouseClick(p->tiles()[0], Qt::LeftButton); // Juniors, used up
                QTest::mouseClick(p->registerButton(), Qt::LeftButton);
                ASSERT_TRUE(t.waitAlertTitled("Attendance Failed"));
            },
            {}, 0, "B200", { "A100", "B200" }, { 1, 2 } },
        WaitCase { "ProfileWaitingForAChoice",
            [](NewerScan &t) {
                t.today(11, "Seniors", "11:00 - 12:00");
                t.sessionPerson(11, 1);
                t.m_keys.scannerTypes("A100\n");
                ASSERT_NE(t.waitProfileWaiting(), nullptr);
            },
            {}, 0, "B200", { "A100", "B200" }, { 1, 2 } },
        WaitCase { "ProfileWhoseOnlySessionNeedsBooking",
            [](NewerScan &t) {
                // Booking condition 0 and no booking for person 4, so the profile cannot check in
                // on its own and waits.
                t.today(12, "Kata", "12:00 - 13:00", 0);
                t.sessionPerson(12, 4);
                t.m_keys.scannerTypes("D400\n");
                ASSERT_NE(t.waitProfileWaiting(), nullptr);
            },
            {}, 0, "B200", { "D400", "B200" }, { 4, 2 } },
        WaitCase { "BookingRequiredOverTheProfile",
            [](NewerScan &t) {
                t.today(12, "Kata", "12:00 - 13:00", 0);
                t.sessionPerson(12, 4);
                t.m_keys.scannerTypes("D400\n");
                ProfileWidget *p = t.waitProfileWaiting();
                ASSERT_NE(p, nullptr);
                // Tapping the tile that needs booking raises Booking Required over the profile.
                QTest::mouseClick(p->tiles().first(), Qt::LeftButton);
                ASSERT_TRUE(t.waitAlertTitled("Booking Required"));
            },
            {}, 0, "B200", { "D400", "B200" }, { 4, 2 } },
        WaitCase { "ASuccessSheet",
            [](NewerScan &t) {
                // Two seconds keeps the sheet up long enough to be met; release then waits for it
                // to close by itself.
                t.displayTime("2 seconds");
                t.m_keys.scannerTypes("A100\n");
                ASSERT_TRUE(t.waitSheet());
            },
            [](NewerScan &t) {
                // No clock step is needed, since heldSeconds is 0; the sheet closes on its own
                // timer.
                ASSERT_TRUE(QTest::qWaitFor([&] { return openResultSheets(t.window()).isEmpty(); }, 5000));
            },
            0, "B200", { "A100", "B200" }, { 1, 2 } },
        WaitCase { "TheStaffLockForLessThan30Seconds",
            [](NewerScan &t) {
                // The held code is looked up in full after the pad closes, and it opens person 2.
                t.barcode(2, "24681357"); // holds the app PIN
                t.openLock();
            },
            closePad, 29, "24681357", { "24681357" }, { 2 } },
        WaitCase {
            "TheStaffLockForMoreThan30Seconds", [](NewerScan &t) { t.openLock(); }, closePad, 31, "B200", {}, {} },
        WaitCase { "AStaffDialogForLessThan30Seconds", [](NewerScan &t) { t.openStaffDialog(); }, closeDialog, 29,
            "B200", { "B200" }, { 2 } },
        WaitCase { "AStaffDialogForMoreThan30Seconds", [](NewerScan &t) { t.openStaffDialog(); }, closeDialog, 31,
            "B200", {}, {} }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
