/*
 * Tests the staff lock. One part is the PIN pad that navBioPin opens over a route stack; the other
 * is the PIN change flow started by navSetPin. They are driven by clicks on keys found by object
 * name and by timed key streams. The shared fixture installs a default PIN, resets settings and
 * the shared PinAttemptLimit, and stacks Home, SelfCheckInModes and BarcodeScan. It also routes
 * error reports into a list; TearDown clears those process-wide hooks again. Cases cover which PIN
 * unlocks, the growing wait after wrong PINs, telling a person's typing from a scanner's burst,
 * the fit in small windows, and when a fake authenticator's biometric key is offered.
 */
#include "case_names.h"
#include "core/app_state.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "platform/biometric.h"
#include "qt_printers.h"
#include "router_fixture.h"
#include "run_sync.h"
#include "timed_keys.h"
#include "ui/lock/pin_attempt_limit.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"
#include "ui/tessel/tessel_theme.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Written into InstallationSettings by SetUp. The cases show it unlocks only while settings hold
// no PIN of their own.
const QString kDefaultPin = QStringLiteral("2468");

// The factory copies it from a prototype for each lock. All copies share one log, so the fixture
// can count calls across them.
struct FakeAuthenticator : LocalAuthenticator
{
    struct Log
    {
        int authenticateCalls = 0;
        int stopCalls = 0;
    };
    // useAuthenticator fills this with the fixture's m_authLog.
    std::shared_ptr<Log> log;
    bool supported = true;
    bool biometrics = true;
    // Makes isDeviceSupported throw. The lock must report that under the Biometric tag and fall
    // back to the PIN.
    bool throwOnCheck = false;
    // What authenticate returns; true unlocks with no key pressed.
    bool answer = false;

    QCoro::Task<bool> isDeviceSupported() override
    {
        // Thrown inside the coroutine, so the exception surfaces only where the task is awaited.
        if (throwOnCheck)
            throw std::runtime_error("no sensor service");
        co_return supported;
    }
    QCoro::Task<bool> canCheckBiometrics() override { co_return biometrics; }
    QCoro::Task<bool> authenticate(QString) override
    {
        ++log->authenticateCalls;
        co_return answer;
    }
    QCoro::Task<void> stopAuthentication() override
    {
        ++log->stopCalls;
        co_return;
    }
};

class StaffLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallationSettings::instance().defaultAppPin = kDefaultPin;
        // Resets the settings to a default SettingsStruct, so no stored PIN or biometric choice
        // leaks from another test.
        FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s = SettingsStruct(); });
        PinAttemptLimit::shared().accepted(); // the tests of one process share the limit
        // Three pushes give the stack _initialize, Home, SelfCheckInModes, BarcodeScan. Unlocking
        // reduces it to _initialize and Home; cancelling leaves it whole.
        m_router.router()->push(QStringLiteral("Home"));
        m_router.router()->push(QStringLiteral("SelfCheckInModes"));
        m_router.router()->push(QStringLiteral("BarcodeScan"));
        // Reports are collected for tests such as the failed capability check.
        setErrorSink([this](const ErrorReport &r) { m_reports.append(r); });
    }
    void TearDown() override
    {
        // Empty functions remove the test's factory, sink and clock. The ManualTime that a clock
        // reads by pointer dies with the test.
        setLocalAuthenticatorFactory({});
        setErrorSink({});
        PinAttemptLimit::shared().setTimeSource({});
        PinAttemptLimit::shared().accepted();
        InstallationSettings::instance().defaultAppPin.clear();
    }

    // The prototype is taken by value and given the fixture's log. The lambda holds its own copy
    // and hands out a fresh copy on every call.
    void useAuthenticator(FakeAuthenticator prototype)
    {
        prototype.log = m_authLog;
        setLocalAuthenticatorFactory([prototype] { return std::make_unique<FakeAuthenticator>(prototype); });
    }

    // Searches the whole router window by object name. It is null while no such pad exists. The
    // change flow's second pad is named "PinCreateScreen".
    PinPadWidget *pad(const char *name = "PinLockScreen") const
    {
        return m_router.window()->findChild<PinPadWidget *>(QLatin1String(name));
    }

public:
    // Public so that the MessageCase lambdas, which are not members, can call it. Its ASSERTs end
    // only this helper.
    static void press(PinPadWidget *p, const QString &name)
    {
        auto *b = p->findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isVisible()) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Each character becomes the key "PinKey" plus that character, so "2468" presses PinKey2,
    // PinKey4, PinKey6 and PinKey8.
    static void enter(PinPadWidget *p, const QString &digits)
    {
        for (QChar c : digits)
            press(p, QStringLiteral("PinKey") + c);
    }

protected:

    // The open lock once it has the keyboard's focus; the codes it hands on go to m_scans.
    PinPadWidget *typingPad()
    {
        // Returns null if the lock is missing or has not taken the focus within 2 s. Key streams
        // are sent only after the focus is confirmed.
        PinPadWidget *lock = pad();
        if (!lock || !QTest::qWaitFor([&] { return lock->hasFocus(); }, 2000))
            return nullptr;
        // The lock is the connection's context, so the connection ends when the lock is deleted.
        QObject::connect(lock, &PinPadWidget::scanTyped, lock, [this](const QString &code) { m_scans.append(code); });
        return lock;
    }
    bool reachesHome() const
    {
        // Waits up to 2 s for the router to show Home.
        return QTest::qWaitFor([&] { return m_router.router()->currentRouteName() == "Home"; }, 2000);
    }
    // Nothing typed reached the PIN: no digit entered, no wrong PIN counted,
    // nothing waited for, and the lock still over the scanner's page.
    void expectNothingReachedThePin(const QPointer<PinPadWidget> &lock) const
    {
        EXPECT_EQ(m_router.router()->currentRouteName().toStdString(), "BarcodeScan");
        // This is an ASSERT because the lines below dereference the lock. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop at it.
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->enteredCount(), 0);
        EXPECT_EQ(PinAttemptLimit::shared().wrongInARow(), 0);
        EXPECT_FALSE(lock->waiting());
    }
    // The lock still takes the PIN from a person after what came before.
    static void aPersonTypesThePinAfter(TimedKeys &keys)
    {
        // A one-second pause sets the person's digits apart from any burst that came before.
        keys.pause(1000);
        keys.personTypes(kDefaultPin);
    }
    // Closes the lock if it is still up, and waits for its end.
    static void closeLock(const QPointer<PinPadWidget> &lock, QCoro::Task<void> task)
    {
        // The pointer is null once an unlock has deleted the lock. Otherwise finish ends the lock
        // so the task can complete.
        if (lock)
            lock->finish();
        runSync(std::move(task));
    }
    QStringList m_scans;

    // Starts the lock from the current page and waits up to 2 s for the pad. The task comes back
    // unfinished, to be run once the test has pressed its keys.
    QCoro::Task<void> openLock()
    {
        auto task = navBioPin(m_router.currentPage());
        EXPECT_TRUE(QTest::qWaitFor([this] { return pad() != nullptr; }, 2000));
        return task;
    }

    RouterWindow m_router;
    std::shared_ptr<FakeAuthenticator::Log> m_authLog = std::make_shared<FakeAuthenticator::Log>();
    QList<ErrorReport> m_reports;
};

// stored empty means settings hold no PIN. entered is pressed as digits, and unlocks is the
// expected outcome.
struct PinCase
{
    const char *name;
    std::optional<QString> stored;
    QString entered;
    bool unlocks;
};

class StaffLockPin : public StaffLock, public ::testing::WithParamInterface<PinCase>
{
};

TEST_P(StaffLockPin, AcceptsOnlyTheAppPin)
{
    const PinCase &c = GetParam();
    FFAppState::instance().updateSettingsStruct([&c](SettingsStruct &s) { s.PIN = c.stored; });
    auto task = openLock();
    PinPadWidget *lock = pad();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->title(), "Enter app PIN");
    EXPECT_EQ(lock->digitCount(), 4);
    EXPECT_FALSE(lock->biometricKeyShown()); // the desktop has no local authentication
    enter(lock, c.entered);
    if (c.unlocks) {
        // An accepted PIN completes the task and pops every route above Home. The pad is deleted
        // within 2 s.
        runSync(std::move(task));
        EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home" }));
        EXPECT_TRUE(QTest::qWaitFor([this] { return pad() == nullptr; }, 2000));
    } else {
        // A refused PIN keeps the same pad open and clears the entered digits.
        EXPECT_EQ(pad(), lock);
        EXPECT_FALSE(lock->isFinished());
        EXPECT_EQ(lock->enteredCount(), 0);
        EXPECT_EQ(m_router.router()->currentRouteName(), "BarcodeScan");
        // Unlimited attempts: the right PIN still works afterwards.
        enter(lock, c.stored.value_or(kDefaultPin));
        runSync(std::move(task));
        EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home" }));
    }
}

// The default PIN works only while no PIN is stored. A stored PIN replaces it.
INSTANTIATE_TEST_SUITE_P(Cases, StaffLockPin,
    ::testing::Values(PinCase { "default when none stored", std::nullopt, kDefaultPin, true },
        PinCase { "wrong with none stored", std::nullopt, "1111", false },
        PinCase { "stored PIN", QString("7351"), "7351", true },
        PinCase { "default refused when one is stored", QString("7351"), kDefaultPin, false }),
    NameByCase());

TEST_F(StaffLock, CancelLeavesTheStackAsItWas)
{
    auto task = openLock();
    // Cancelling with two digits entered returns the stack exactly as it was.
    enter(pad(), "12");
    press(pad(), "PinCancel");
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->stackRouteNames(),
        (QStringList { "_initialize", "Home", "SelfCheckInModes", "BarcodeScan" }));
}

TEST_F(StaffLock, DeleteRemovesTheLastDigit)
{
    auto task = openLock();
    enter(pad(), "246");
    press(pad(), "PinKeyDelete");
    EXPECT_EQ(pad()->enteredCount(), 2);
    enter(pad(), "88"); // 2,4,8,8: wrong, refused
    EXPECT_NE(pad(), nullptr);
    // The refused entry cleared the pad, so the full default PIN is entered afresh.
    enter(pad(), kDefaultPin);
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->currentRouteName(), "Home");
}

TEST_F(StaffLock, NoPinConfiguredNeverUnlocks)
{
    // With neither a default nor a stored PIN, the digit keys are disabled and a status line is
    // shown, so only Cancel works.
    InstallationSettings::instance().defaultAppPin.clear();
    auto task = openLock();
    PinPadWidget *lock = pad();
    EXPECT_FALSE(lock->findChild<QPushButton *>("PinKey1")->isEnabled());
    EXPECT_FALSE(lock->findChild<QLabel *>("PinStatus")->text().isEmpty());
    press(lock, "PinCancel");
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->currentRouteName(), "BarcodeScan");
}

// A steady clock the test moves by hand.
struct ManualTime
{
    // The source reads ms through this pointer, so a change to ms is seen at once. The ManualTime
    // must therefore outlive its installation as a time source.
    qint64 ms = 1'000'000;
    PinAttemptLimit::TimeSource source()
    {
        return [this] { return ms; };
    }
};

TEST(PinAttemptLimitTest, FiveWrongPinsWaitThirtySecondsDoublingToFiveMinutes)
{
    // A local limit, independent of the shared one the fixture resets.
    PinAttemptLimit limit;
    ManualTime time;
    limit.setTimeSource(time.source());
    // The first kFreeTries - 1 wrong PINs cost no wait.
    for (int i = 0; i < PinAttemptLimit::kFreeTries - 1; ++i) {
        limit.refused();
        EXPECT_EQ(limit.waitMs(), 0) << "wrong PIN " << i + 1;
    }
    // Each further wrong PIN, after the wait of the last one.
    for (const qint64 wait : { 30'000, 60'000, 120'000, 240'000, 300'000, 300'000 }) {
        limit.refused();
        EXPECT_EQ(limit.waitMs(), wait);
        // One millisecond before the wait ends, 1 ms is left; at the end 0 is left. The wait is
        // counted exactly from the refusal.
        time.ms += wait - 1;
        EXPECT_EQ(limit.waitMs(), 1);
        time.ms += 1;
        EXPECT_EQ(limit.waitMs(), 0);
    }
    // accepted clears the run of wrong PINs. kFreeTries - 1 new refusals bring no wait again.
    limit.accepted();
    for (int i = 0; i < PinAttemptLimit::kFreeTries - 1; ++i)
        limit.refused();
    EXPECT_EQ(limit.waitMs(), 0) << "a right PIN starts the count again";
}

TEST_F(StaffLock, AfterFiveWrongPinsThePadWaitsAndSaysSoEvenWhenOpenedAgain)
{
    ManualTime time;
    PinAttemptLimit::shared().setTimeSource(time.source());
    auto task = openLock();
    PinPadWidget *lock = pad();
    auto *status = lock->findChild<QLabel *>("PinStatus");
    // The pad does not wait before any of these entries; the wait starts only after the last one.
    for (int i = 0; i < PinAttemptLimit::kFreeTries; ++i) {
        EXPECT_FALSE(lock->waiting());
        enter(lock, "1111");
    }
    EXPECT_TRUE(lock->waiting());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Too many wrong PINs. Try again in 30 s.");
    EXPECT_FALSE(lock->findChild<QPushButton *>("PinKey2")->isEnabled());
    // Typed digits are dropped while the pad waits, so nothing is entered.
    QTest::keyClicks(lock, kDefaultPin); // the keyboard is held back too
    EXPECT_EQ(lock->enteredCount(), 0);
    EXPECT_EQ(m_router.router()->currentRouteName(), "BarcodeScan");

    // Cancelling and opening the lock again does not start the count again.
    press(lock, "PinCancel");
    runSync(std::move(task));
    task = openLock();
    lock = pad();
    ASSERT_NE(lock, nullptr);
    status = lock->findChild<QLabel *>("PinStatus");
    // The reopened pad shares the limit, so it is still waiting.
    EXPECT_TRUE(lock->waiting());
    // 25 s of the 30 s wait have passed. The pad updates its countdown on its own, within 3 s of
    // real time.
    time.ms += 25'000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Too many wrong PINs. Try again in 5 s."; }, 3000))
        << status->text().toStdString();

    // The last 5 s end the wait, and the status line hides.
    time.ms += 5'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock->waiting(); }, 3000));
    EXPECT_FALSE(status->isVisible());
    // One more wrong PIN doubles the wait to 60 s, which the status line shows as minutes and
    // seconds.
    enter(lock, "1111");
    EXPECT_EQ(status->text(), "Too many wrong PINs. Try again in 1 min 0 s.");
    time.ms += 60'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock->waiting(); }, 3000));
    enter(lock, kDefaultPin);
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home" }));
    // The right PIN both unlocks and clears the shared run of wrong PINs.
    EXPECT_EQ(PinAttemptLimit::shared().wrongInARow(), 0);
}

// Nothing on the pad moves when a message line appears under the dots.
struct MessageCase
{
    const char *name;
    bool create; // the PIN creation screen, else the lock
    // Brings up the message line; returns its text.
    std::function<void(PinPadWidget *)> provoke;
    const char *message;
};

// gtest calls this to name a parameter in failure messages. The std::function member cannot be
// printed, so only the name is written.
void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class PinPadMessage : public StaffLock, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(PinPadMessage, KeepsTheKeypadWhereItWas)
{
    const MessageCase &c = GetParam();
    ManualTime time;
    PinAttemptLimit::shared().setTimeSource(time.source());
    // The change flow first shows an old-PIN pad named PinLockScreen. Entering the default PIN
    // there brings up PinCreateScreen.
    auto task = c.create ? navSetPin(m_router.currentPage()) : navBioPin(m_router.currentPage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return pad() != nullptr; }, 2000));
    if (c.create)
        enter(pad(), kDefaultPin);
    PinPadWidget *p = pad(c.create ? "PinCreateScreen" : "PinLockScreen");
    ASSERT_NE(p, nullptr);
    auto *status = p->findChild<QLabel *>("PinStatus");
    ASSERT_FALSE(status->isVisible());
    // Records each named widget's position relative to the pad as text. A missing widget is
    // recorded at -1,-1, so it also shows as a difference.
    const auto places = [p] {
        QStringList out;
        for (const char *name : { "PinTitle", "PinDots", "PinKey1", "PinKey0", "PinCancel" }) {
            auto *w = p->findChild<QWidget *>(QLatin1String(name));
            const QPoint at = w ? w->mapTo(p, QPoint(0, 0)) : QPoint(-1, -1);
            out.append(QStringLiteral("%1 at %2,%3").arg(QLatin1String(name)).arg(at.x()).arg(at.y()));
        }
        return out;
    };
    const QStringList before = places();
    c.provoke(p);
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), c.message);
    QCoreApplication::processEvents(); // the layout settles
    EXPECT_EQ(places(), before);
    // In the change flow, the old-PIN pad sits under the creation pad and needs its own Cancel.
    press(p, "PinCancel");
    if (c.create)
        press(pad(), "PinCancel");
    runSync(std::move(task));
}

INSTANTIATE_TEST_SUITE_P(Cases, PinPadMessage,
    ::testing::Values(MessageCase { "TheWaitLine", false,
                          [](PinPadWidget *p) {
                              // kFreeTries wrong PINs start the 30 s wait, bringing up the status
                              // line.
                              for (int i = 0; i < PinAttemptLimit::kFreeTries; ++i)
                                  StaffLock::enter(p, "1111");
                          },
                          "Too many wrong PINs. Try again in 30 s." },
        MessageCase { "TheMismatchLine", true,
            [](PinPadWidget *p) {
                // Two different PINs on the creation pad bring up the mismatch line.
                StaffLock::enter(p, "1111");
                StaffLock::enter(p, "2222");
            },
            "The two PINs were not the same. Please try again." }),
    [](const auto &info) { return std::string(info.param.name); });

// What the keyboard brings to the lock: a person's digits make a PIN; a
// scanner's code (a burst ended by Enter) or a key that is no digit never does,
// nor counts as a wrong PIN.
struct TypingCase
{
    const char *name;
    std::function<void(TimedKeys &)> type;
    bool unlocks;
    QStringList scans; // handed on as codes, in order
};

void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PinPadTyping : public StaffLock, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(PinPadTyping, OnlyAPersonsDigitsMakeAPin)
{
    // Cases that must not unlock first check that nothing reached the PIN. A person then types it,
    // so every case ends at Home.
    const TypingCase &c = GetParam();
    auto task = openLock();
    const QPointer<PinPadWidget> lock(typingPad());
    ASSERT_TRUE(lock);
    TimedKeys keys;
    c.type(keys);
    EXPECT_EQ(m_scans, c.scans);
    if (!c.unlocks) {
        ASSERT_NO_FATAL_FAILURE(expectNothingReachedThePin(lock));
        aPersonTypesThePinAfter(keys);
    }
    EXPECT_TRUE(reachesHome());
    closeLock(lock, std::move(task));
}

INSTANTIATE_TEST_SUITE_P(Cases, PinPadTyping,
    ::testing::Values(TypingCase { "APersonTypesThePin", [](TimedKeys &k) { k.personTypes(kDefaultPin); }, true, {} },
        TypingCase { "AFastPersonTypesThePin", [](TimedKeys &k) { k.type(kDefaultPin, 60); }, true, {} },
        TypingCase { "AScanStartingWithThePin", [](TimedKeys &k) { k.scannerTypes(kDefaultPin + "1357\n"); },
            false, { "24681357" } },
        TypingCase { "AScanEndingWithThePin", [](TimedKeys &k) { k.scannerTypes("1357" + kDefaultPin + "\n"); },
            false, { "13572468" } },
        TypingCase { "ThreeScansOfDigits",
            [](TimedKeys &k) {
                for (int i = 0; i < 3; ++i) {
                    k.pause(1500);
                    k.scannerTypes("12345678\n");
                }
            },
            false, { "12345678", "12345678", "12345678" } },
        TypingCase { "AScanWithLetters", [](TimedKeys &k) { k.scannerTypes("A2468B\n"); }, false, { "A2468B" } },
        // A wireless scanner whose Enter comes well after its code.
        TypingCase { "AScanWhoseEnterComesLate",
            [](TimedKeys &k) {
                // Characters 45 ms apart, then Enter 150 ms later, still count as one code ended
                // by that Enter.
                k.type(QStringLiteral("A2468B"), 45);
                k.type(QStringLiteral("\n"), 150);
            },
            false, { "A2468B" } },
        TypingCase { "ADigitsScanWhoseEnterComesLate",
            [](TimedKeys &k) {
                k.type(kDefaultPin + QStringLiteral("1357"), 45);
                k.type(QStringLiteral("\n"), 150);
            },
            false, { kDefaultPin + QStringLiteral("1357") } },
        TypingCase { "ALetterAtAPersonsPace", [](TimedKeys &k) { k.personTypes("A"); }, false, {} },
        TypingCase { "AScanInTheMiddleOfAPin",
            [](TimedKeys &k) {
                // The scan between the two halves does not clear the first two digits. The
                // person's last two then complete the PIN, so it unlocks and the scan is also
                // handed on.
                k.personTypes(kDefaultPin.left(2));
                k.pause(400);
                k.scannerTypes("99991111\n");
                k.pause(400);
                k.personTypes(kDefaultPin.mid(2));
            },
            true, { "99991111" } }),
    [](const auto &info) { return std::string(info.param.name); });

// The scan rule over the whole code, at every pace a scanner types at: a
// burst holding a letter, ended by Enter or Tab, or longer than a PIN is a
// scan, handed on whole; none of its digits reaches the PIN and no wrong PIN
// is counted. A person, a key every 80 to 300 ms, still types the PIN.
struct PaceCase
{
    // Milliseconds between keys.
    int gapMs;
    const char *ending; // "", "\n" or "\t"
    QString code;
};

void PrintTo(const PaceCase &c, std::ostream *os)
{
    *os << c.gapMs << " ms " << c.code.toStdString();
}

class PinPadScannerPace : public StaffLock, public ::testing::WithParamInterface<PaceCase>
{
};

TEST_P(PinPadScannerPace, AScanAtAnyPaceIsHandedOnWhole)
{
    const PaceCase &c = GetParam();
    auto task = openLock();
    const QPointer<PinPadWidget> lock(typingPad());
    ASSERT_TRUE(lock);
    TimedKeys keys;
    // The ending is appended after the code. An empty ending leaves the code unterminated.
    keys.type(c.code + QString::fromLatin1(c.ending), c.gapMs);
    // A code that nothing ends is over once the scanner falls quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_scans.isEmpty(); }, 2000));
    EXPECT_EQ(m_scans, QStringList { c.code });
    ASSERT_NO_FATAL_FAILURE(expectNothingReachedThePin(lock));
    // The streamed text includes a Tab in some cases, yet the lock keeps the focus.
    EXPECT_TRUE(lock->hasFocus()) << "Tab takes the focus nowhere";
    aPersonTypesThePinAfter(keys);
    EXPECT_TRUE(reachesHome());
    closeLock(lock, std::move(task));
}

// Six gaps times three endings times four codes give 72 cases. The codes are one with letters and
// three of eight digits, with the PIN at the start, the end and the middle.
std::vector<PaceCase> scannerPaces()
{
    std::vector<PaceCase> out;
    for (int gap : { 2, 10, 20, 35, 45, 60 })
        for (const char *ending : { "\n", "\t", "" })
            for (const QString &code : { QStringLiteral("A2468B"), kDefaultPin + QStringLiteral("1357"),
                     QStringLiteral("1357") + kDefaultPin, QStringLiteral("13") + kDefaultPin + QStringLiteral("57") })
                out.push_back({ gap, ending, code });
    return out;
}

// Cases are numbered with the code varying fastest, so index % 4 is the code's position. Together
// with the gap and the ending, this keeps all 72 names distinct.
INSTANTIATE_TEST_SUITE_P(Paces, PinPadScannerPace, ::testing::ValuesIn(scannerPaces()), [](const auto &info) {
    const PaceCase &c = info.param;
    const std::string ending = *c.ending == '\n' ? "Enter" : *c.ending == '\t' ? "Tab" : "Nothing";
    return std::to_string(c.gapMs) + "ms" + ending + "_" + std::to_string(info.index % 4);
});

class PinPadPersonPace : public StaffLock, public ::testing::WithParamInterface<int>
{
};

TEST_P(PinPadPersonPace, APersonTypesThePin)
{
    auto task = openLock();
    QPointer<PinPadWidget> guard(typingPad());
    ASSERT_TRUE(guard);
    TimedKeys keys;
    // A wrong PIN first, then a stray letter, then the PIN.
    keys.type(QStringLiteral("1111"), GetParam());
    ASSERT_TRUE(QTest::qWaitFor([&] { return PinAttemptLimit::shared().wrongInARow() == 1; }, 2000));
    // A stray letter at a person's pace is neither a scan nor part of the PIN.
    keys.type(QStringLiteral("x"), GetParam());
    keys.type(kDefaultPin, GetParam());
    EXPECT_TRUE(reachesHome());
    // Nothing typed here was handed on as a scan.
    EXPECT_EQ(m_scans, QStringList());
    closeLock(guard, std::move(task));
}

INSTANTIATE_TEST_SUITE_P(Paces, PinPadPersonPace, ::testing::Values(80, 100, 120, 150, 200, 250, 300),
    [](const auto &info) { return std::to_string(info.param) + "ms"; });

// The pad fits its window, down to a small panel scaled by 1.5 (683x400):
// the four dots stay round, every key stays finger-sized and apart from the
// others, and nothing leaves the window.
class PinPadFits : public StaffLock, public ::testing::WithParamInterface<QSize>
{
};

TEST_P(PinPadFits, DotsAndKeysKeepTheirShape)
{
    QWidget *window = m_router.window();
    // Without this, the layout could hold the window at a minimum size larger than the one asked
    // for. The ASSERT below confirms the size held.
    window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    window->resize(GetParam());
    // Posted layout requests are delivered now, so geometry is final before it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(window->size(), GetParam());
    auto task = openLock();
    PinPadWidget *lock = pad();
    ASSERT_NE(lock, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *dots = lock->findChild<QWidget *>(QStringLiteral("PinDots"));
    ASSERT_NE(dots, nullptr);
    // Dots at least 18 px high.
    EXPECT_GE(dots->height(), 18) << "the dots are squashed";
    QList<QRect> parts;
    const QStringList names { "PinKey1", "PinKey2", "PinKey3", "PinKey4", "PinKey5", "PinKey6", "PinKey7", "PinKey8",
        "PinKey9", "PinKey0", "PinKeyDelete", "PinCancel" };
    for (const QString &name : names) {
        auto *w = lock->findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(r)) << name.toStdString() << " leaves the window";
        // Cancel is exempt from the touch-size minimum but is still checked for staying in the
        // window and for overlaps.
        if (name != "PinCancel") {
            EXPECT_GE(r.width(), kTouchHeight) << name.toStdString();
            EXPECT_GE(r.height(), kTouchHeight) << name.toStdString();
        }
        // Each key is compared with all the keys before it: 66 pairs for 12 keys.
        for (const QRect &other : parts)
            EXPECT_FALSE(r.intersects(other)) << name.toStdString() << " lies over another key";
        parts << r;
    }
    const QRect dotsRect(dots->mapTo(window, QPoint(0, 0)), dots->size());
    for (const QRect &r : parts)
        EXPECT_FALSE(r.intersects(dotsRect)) << "a key lies over the dots";
    lock->finish();
    runSync(std::move(task));
}

INSTANTIATE_TEST_SUITE_P(Windows, PinPadFits,
    ::testing::Values(QSize(683, 400), QSize(853, 533), QSize(1024, 600), QSize(1280, 800)),
    [](const auto &info) { return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height()); });

struct BiometricCase
{
    const char *name;
    // Empty means never set, which the cases treat as on.
    std::optional<bool> biometricAuth;
    bool supported;
    bool keyShown;
};

class StaffLockBiometric : public StaffLock, public ::testing::WithParamInterface<BiometricCase>
{
};

TEST_P(StaffLockBiometric, OffersTheKeyOnlyWhereAllowed)
{
    const BiometricCase &c = GetParam();
    FFAppState::instance().updateSettingsStruct([&c](SettingsStruct &s) { s.BiometricAuth = c.biometricAuth; });
    FakeAuthenticator a;
    // The key needs both the setting not false and a supported device; biometrics stays true in
    // every case.
    a.supported = c.supported;
    useAuthenticator(a);
    auto task = openLock();
    EXPECT_EQ(pad()->biometricKeyShown(), c.keyShown);
    // The opening starts an authentication only when the key is offered, inside the opening itself; what the
    // opening queued runs once.
    QCoreApplication::processEvents();
    // The authenticator runs once when the key is offered, and not at all otherwise.
    EXPECT_EQ(m_authLog->authenticateCalls, c.keyShown ? 1 : 0);
    press(pad(), "PinCancel");
    runSync(std::move(task));
}

INSTANTIATE_TEST_SUITE_P(Cases, StaffLockBiometric,
    ::testing::Values(BiometricCase { "off", false, true, false },
        BiometricCase { "unset counts as on", std::nullopt, true, true }, BiometricCase { "on", true, true, true },
        BiometricCase { "device unsupported", true, false, false }),
    NameByCase());

TEST_F(StaffLock, SuccessfulBiometricUnlocksOnce)
{
    FakeAuthenticator a;
    a.answer = true;
    useAuthenticator(a);
    // No key is pressed: the authenticator answers true, so the task finishes on its own.
    auto task = openLock();
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home" }));
    // The finished authentication is stopped exactly once.
    EXPECT_EQ(m_authLog->stopCalls, 1);
}

TEST_F(StaffLock, FailedCapabilityCheckIsReportedAndFallsBackToPin)
{
    FakeAuthenticator a;
    a.throwOnCheck = true;
    useAuthenticator(a);
    auto task = openLock();
    EXPECT_FALSE(pad()->biometricKeyShown());
    // The failed check yields exactly one report, tagged Biometric. The PIN still unlocks.
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports.first().tags.contains("Biometric"));
    enter(pad(), kDefaultPin);
    runSync(std::move(task));
    EXPECT_EQ(m_router.router()->currentRouteName(), "Home");
}

TEST_F(StaffLock, ThePinIsNeverShown)
{
    auto task = openLock();
    enter(pad(), "246");
    // After three digits, no label contains them in clear text.
    for (QLabel *label : pad()->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("246")) << label->objectName().toStdString();
    press(pad(), "PinCancel");
    runSync(std::move(task));
}

// ---- PIN change

class PinChange : public StaffLock
{
protected:
    // Starts the change flow from the current page and waits up to 2 s for its old-PIN pad.
    QCoro::Task<void> openChange()
    {
        auto task = navSetPin(m_router.currentPage());
        EXPECT_TRUE(QTest::qWaitFor([this] { return pad() != nullptr; }, 2000));
        return task;
    }
};

TEST_F(PinChange, OldPinThenNewTwiceStoresIt)
{
    auto task = openChange();
    EXPECT_EQ(pad()->title(), "Enter old app PIN");
    EXPECT_FALSE(pad()->biometricKeyShown());
    enter(pad(), kDefaultPin); // none stored: the default is the old PIN
    // After the old PIN is accepted, the creation pad appears while the old-PIN pad stays alive
    // beneath it.
    PinPadWidget *create = pad("PinCreateScreen");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->title(), "Set new app PIN");
    EXPECT_TRUE(create->isVisible());
    // Nothing of the old-PIN screen shows through the new one.
    auto *oldTitle = pad()->findChild<QLabel *>(QStringLiteral("PinTitle"));
    ASSERT_NE(oldTitle, nullptr);
    EXPECT_FALSE(oldTitle->isVisible());
    EXPECT_EQ(create->digitCount(), 4);
    enter(create, "9012");
    EXPECT_EQ(create->title(), "Please confirm new app PIN");
    enter(create, "9012");
    runSync(std::move(task));
    EXPECT_EQ(FFAppState::instance().Settings().PIN, QString("9012"));
    // Unlike an unlock, a completed change pops nothing.
    EXPECT_EQ(m_router.router()->currentRouteName(), "BarcodeScan"); // back where the change started
    EXPECT_TRUE(QTest::qWaitFor([this] { return pad() == nullptr && pad("PinCreateScreen") == nullptr; }, 2000));
}

TEST_F(PinChange, MismatchedConfirmationStartsOver)
{
    auto task = openChange();
    enter(pad(), kDefaultPin);
    PinPadWidget *create = pad("PinCreateScreen");
    enter(create, "1111");
    enter(create, "2222");
    // A mismatch returns the pad to its first step and stores nothing. The next matching pair is
    // stored.
    EXPECT_EQ(create->title(), "Set new app PIN");
    EXPECT_FALSE(FFAppState::instance().Settings().PIN.has_value());
    enter(create, "3333");
    enter(create, "3333");
    runSync(std::move(task));
    EXPECT_EQ(FFAppState::instance().Settings().PIN, QString("3333"));
}

TEST_F(PinChange, CancelAtCreationKeepsOldPin)
{
    // With 5555 stored, only 5555 passes the old-PIN step.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.PIN = QString("5555"); });
    auto task = openChange();
    enter(pad(), "5555");
    PinPadWidget *create = pad("PinCreateScreen");
    enter(create, "12");
    press(create, "PinCancel");
    // The old-PIN screen is still there; cancel it too.
    PinPadWidget *lock = pad();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isFinished());
    press(lock, "PinCancel");
    runSync(std::move(task));
    // Cancelling at both steps leaves the stored PIN unchanged.
    EXPECT_EQ(FFAppState::instance().Settings().pin(), "5555");
}

} // namespace

// A digit key's ring is an even circle: where it meets the top and the side
// of the key it is no brighter than a little way round (a style sheet's round
// corners drew those points twice).
TEST_F(StaffLock, DigitKeysAreEvenRings)
{
    auto task = openLock();
    auto *key = pad()->findChild<QWidget *>(QStringLiteral("PinKey5"));
    ASSERT_NE(key, nullptr);
    // Grabs just the key's area from the pad.
    const QImage img = pad()->grab(QRect(key->mapTo(pad(), QPoint(0, 0)), key->size())).toImage();
    // The key's horizontal centre. It is also used as a row, which marks the vertical centre when
    // the key is square.
    const int c = key->width() / 2;
    // The brightest pixel across the ring, along a column or a row.
    const auto acrossTop = [&](int x) {
        int m = 0;
        for (int y = 0; y < 8; ++y)
            m = qMax(m, qGray(img.pixel(x, y)));
        return m;
    };
    const auto acrossSide = [&](int y) {
        int m = 0;
        for (int x = 0; x < 8; ++x)
            m = qMax(m, qGray(img.pixel(x, y)));
        return m;
    };
    // 8 px past the top centre is the nearby sample. It must be at least 100 to show the ring is
    // drawn. The top and side centres may differ from their nearby samples by at most 20.
    const int round = acrossTop(c + 8);
    EXPECT_GE(round, 100) << "the ring is drawn";
    EXPECT_LE(qAbs(acrossTop(c) - round), 20) << acrossTop(c) << " " << round;
    EXPECT_LE(qAbs(acrossSide(c) - acrossSide(c + 8)), 20) << acrossSide(c) << " " << acrossSide(c + 8);
    press(pad(), "PinCancel");
    runSync(std::move(task));
}
