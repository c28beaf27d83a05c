/*
 * Tests of the root window, mostly run in this process: a window is built and shown, routes are
 * set through its router, and keys, clicks and close requests are sent to it before the current
 * route, the stack or the window's children are checked. The splash check alone runs in a fresh
 * process of this binary, since the splash ends once per process. InstallationSettings and
 * FFAppState are singletons shared by every test here, so tests that set the app PIN reset the
 * settings struct first and clear the PIN at the end. The close table is compared with
 * appRouteNames, so every route gets its own parameterised close case.
 */
#include "app/root_window.h"
#include "app/session_expiry_listener.h"
#include "core/app_state.h"
#include "support/pixel_checks.h"
#include "core/installation_settings.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/lock/pin_pad_widget.h"
#include "core/environment_values.h"
#include "child_tests.h"
#include "dialog_checks.h"
#include "memory_secure_store.h"
#include "route_names.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/pages/main/initial_page.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Delivers the pending DeferredDelete events of all objects now, so objects already handed to
// deleteLater are destroyed before the next check looks at the window's children.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// Not a test of its own (the ChildProcess suites are left out of the test
// list): the first window of a new process, which alone shows the splash.
TEST(ChildProcessRootWindow, SplashThenTheSignInPageAtTheFirstRoute)
{
    RootWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rostela"));
    ASSERT_NE(w.router(), nullptr);
    EXPECT_TRUE(w.showingSplash());
    // While the splash shows, the router already sits at "/".
    EXPECT_EQ(w.router()->currentLocation(), QStringLiteral("/"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    auto *initial = qobject_cast<InitialPage *>(w.router()->currentPage());
    ASSERT_NE(initial, nullptr);
    QWidget *login = w.findChild<QWidget *>(QStringLiteral("Login"));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isVisible());
    // The sign-in form named "Login" is shown inside the initial page at "/" itself, not reached
    // by a navigation, so the stack keeps its single entry.
    EXPECT_EQ(w.router()->currentLocation(), QStringLiteral("/")); // no navigation happened
    EXPECT_EQ(w.router()->depth(), 1);
}

// The splash ends once for the whole process, so the first window of a
// process of its own is looked at, whatever ran before in this one.
TEST(RootWindowTest, SplashThenTheSignInPageAtTheFirstRoute)
{
    // The named case runs in a new process of this binary with a 25 s limit; it must have ended,
    // exited normally with code 0 and reported its one test as passed.
    const ChildTestRun child
        = runChildTests(QStringLiteral("ChildProcessRootWindow.SplashThenTheSignInPageAtTheFirstRoute"), {}, 25000);
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.status, QProcess::NormalExit);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")));
}

// go and two pushes leave a stack of three; goToLogin must replace all of them with Login rather
// than push it on top.
TEST(RootWindowTest, GoToLoginReplacesTheWholeStack)
{
    RootWindow w;
    w.show();
    w.router()->go(QStringLiteral("Home"));
    w.router()->push(QStringLiteral("SessionSelect"));
    w.router()->push(QStringLiteral("AdminAttendance"));
    w.goToLogin();
    flushDeletes();
    EXPECT_EQ(w.router()->stackRouteNames(), QStringList{QStringLiteral("Login")});
    EXPECT_EQ(w.router()->currentLocation(), QStringLiteral("/login"));
    // Gone once the window has painted the sign-in page in their place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.findChild<QWidget *>(QStringLiteral("SessionSelect")) == nullptr; }, 5000));
    EXPECT_TRUE(w.router()->currentPage()->isVisible());
}

TEST(RootWindowTest, HomeRefusesEscapeButSettingsPagesGoBack)
{
    RootWindow w;
    w.show();
    w.router()->go(QStringLiteral("Home"));
    w.router()->push(QStringLiteral("SettingsMain"));
    w.router()->push(QStringLiteral("About"));
    // Escape on About pops back to SettingsMain, and again to Home; a Home pushed over Home
    // refuses Escape, so the depth stays 2.
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("SettingsMain"));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    w.router()->push(QStringLiteral("Home"));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    EXPECT_EQ(w.router()->depth(), 2);
}

// Keys and the mouse back button go to the window itself, with no control focused; both must still
// reach the router and pop a page.
TEST(RootWindowTest, BackGestureWithoutAFocusedControlReachesTheRouter)
{
    RootWindow w;
    w.show();
    w.router()->go(QStringLiteral("Home"));
    w.router()->push(QStringLiteral("SettingsMain"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    w.router()->push(QStringLiteral("About"));
    QTest::mouseClick(&w, Qt::BackButton);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    // Escape on the only Home page changes nothing: the stack still holds Home alone.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.router()->stackRouteNames(), QStringList{QStringLiteral("Home")});
}

// The staff's way out from the kiosk: the footer's double tap, the app PIN,
// then a fresh "Home" on the first route.
TEST(RootWindowTest, FooterDoubleTapAndTheAppPinLeadToHomeOnTheFirstRoute)
{
    // The PIN is set on the shared installation singleton and the settings struct reset to its
    // defaults, so earlier tests in this process cannot change the outcome.
    InstallationSettings::instance().defaultAppPin = QStringLiteral("2468");
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s = SettingsStruct(); });
    RootWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    w.router()->push(QStringLiteral("SelfCheckInModes"));
    w.router()->push(QStringLiteral("BarcodeScan"), {{QStringLiteral("locationId"), QStringLiteral("0")}});
    auto *footer = w.router()->currentPage()->findChild<VarnFooterWidget *>();
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(footer->isVisible());
    QTest::mouseDClick(footer, Qt::LeftButton);
    PinPadWidget *lock = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (lock = w.findChild<PinPadWidget *>()) != nullptr; }, 2000));
    EXPECT_EQ(lock->title(), QStringLiteral("Enter app PIN"));
    // 2467 differs from the app PIN 2468 in its last digit; after four keys the scanner page must
    // still be current.
    for (const char *k : {"PinKey2", "PinKey4", "PinKey6", "PinKey7"})
        QTest::mouseClick(lock->findChild<QPushButton *>(k), Qt::LeftButton);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("BarcodeScan")); // a wrong PIN is refused
    for (const char *k : {"PinKey2", "PinKey4", "PinKey6", "PinKey8"})
        QTest::mouseClick(lock->findChild<QPushButton *>(k), Qt::LeftButton);
    // The right PIN replaces the whole stack with the first route and a fresh Home.
    EXPECT_EQ(w.router()->stackRouteNames(), (QStringList{QStringLiteral("_initialize"), QStringLiteral("Home")}));
    // Cleared so later tests in this process do not meet this PIN.
    InstallationSettings::instance().defaultAppPin.clear();
}

// Alt+F4 or a window manager's close button on a students' page opens the
// PIN lock; on a staff page the window closes.
TEST(RootWindowTest, ACloseRequestOnAKioskPageOpensThePinLockInstead)
{
    InstallationSettings::instance().defaultAppPin = QStringLiteral("2468");
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s = SettingsStruct(); });
    RootWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    w.router()->push(QStringLiteral("Home"));
    w.router()->push(QStringLiteral("SelfCheckInModes"));
    w.router()->push(QStringLiteral("BarcodeScan"), {{QStringLiteral("locationId"), QStringLiteral("0")}});
    // close() returns false because the close request is refused on a students' page, and the
    // window stays shown.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    PinPadWidget *lock = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (lock = w.findChild<PinPadWidget *>()) != nullptr; }, 2000));
    EXPECT_FALSE(w.close()); // a second request opens no second lock
    // Lets any queued lock creation run, so the count of one lock is not passed only by timing.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.findChildren<PinPadWidget *>().size(), 1);
    for (const char *k : {"PinKey2", "PinKey4", "PinKey6", "PinKey8"})
        QTest::mouseClick(lock->findChild<QPushButton *>(k), Qt::LeftButton);
    EXPECT_EQ(w.router()->stackRouteNames(), (QStringList{QStringLiteral("_initialize"), QStringLiteral("Home")}));
    // Back on Home, a staff page, the same close request is accepted.
    EXPECT_TRUE(w.close());
    InstallationSettings::instance().defaultAppPin.clear();
}

// Every route of the table, and whether it is a students' page of the kiosk
// (only the staff lock leaves it) or a page the window may close on.
struct CloseCase
{
    const char *route;
    // True: a close request opens the PIN lock and the window stays; false: the window closes.
    bool studentPage;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.route;
}

// Must list each route of the app once; a route added without a row here makes
// NamesEveryRouteOfTheTable fail.
const CloseCase kCloseCases[] = {
    { "_initialize", false }, { "Login", false }, { "Home", false }, { "Wait", false }, { "SchoolSelect", false },
    { "SettingsMain", false }, { "SoundOptions", false }, { "MessageDisplayTime", false }, { "About", false },
    { "SelfCheckInModes", true }, { "MonthPage", true }, { "DayPage", true }, { "SelectProfile", true },
    { "SuccessRegistration", true }, { "FailedRegistration", true }, { "QRCodeLocation", false }, { "QRCode", true },
    { "ScanModeV2", true }, { "Profile", true }, { "BarcodeScan", true }, { "SessionSelect", false },
    { "AdminAttendance", false }, { "LessonNote", false }, { "CrossTraining", false }, { "StudentNote", false },
    { "AppointmentList", false }, { "ProspectDetails", false }, { "PersonDetails", false },
    { "CreateNewPerson", false }, { "Notification", false }, { "Message", false }, { "Conversation", false },
    { "Sync", false }, { "DiagnosticsPage", false }, { "DevUtilsPage", false },
};

TEST(RootWindowCloseTable, NamesEveryRouteOfTheTable)
{
    QStringList table;
    for (const CloseCase &c : kCloseCases)
        table << QString::fromLatin1(c.route);
    // Sorted so the rows may stand in any order; EXPECT_EQ compares the two lists element by
    // element.
    table.sort();
    EXPECT_EQ(table, appRouteNames());
}

class RootWindowClose : public ::testing::TestWithParam<CloseCase>
{
};

// Alt+F4 or a window manager's close button: on a students' page the PIN
// lock opens and the window stays; on any other page the window closes.
TEST_P(RootWindowClose, AStudentsPageOpensThePinLockAnyOtherCloses)
{
    const CloseCase c = GetParam();
    RootWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    const QString route = QString::fromLatin1(c.route);
    // The first route is reached by its location "/" instead of by its name.
    if (route == QLatin1String("_initialize"))
        w.router()->goLocation(QStringLiteral("/"));
    else
        w.router()->go(route);
    flushDeletes();
    // Fatal, so a route that did not open stops the case before the close checks.
    ASSERT_EQ(w.router()->currentRouteName(), route);
    EXPECT_EQ(w.close(), !c.studentPage);
    EXPECT_EQ(w.isVisible(), c.studentPage);
    if (c.studentPage) {
        PinPadWidget *lock = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (lock = w.findChild<PinPadWidget *>()) != nullptr; }, 2000));
        EXPECT_EQ(lock->title(), QStringLiteral("Enter app PIN"));
        lock->finish();
    } else {
        // Gives a lock that a close would queue a chance to appear before checking that none did.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.findChild<PinPadWidget *>(), nullptr);
    }
}

// The "_initialize" route gets the case name "Initialize"; every other case is named after its
// route.
INSTANTIATE_TEST_SUITE_P(EveryRoute, RootWindowClose, ::testing::ValuesIn(kCloseCases),
    [](const auto &info) { return std::string(info.param.route[0] == '_' ? "Initialize" : info.param.route); });

TEST(RootWindowTest, SessionExpiredOkOpensTheSignInPage)
{
    StandInServer server;
    ASSERT_TRUE(server.listen());
    // The server's account has password "new", token "t" and an expiry far in the future.
    server.setAccount(
        QStringLiteral("amy"), QStringLiteral("new"), QStringLiteral("t"), QStringLiteral("2099-01-01T00:00:00Z"));
    FFDevEnvironmentValues::instance().ApiRoot = server.root();
    FFAppState &s = FFAppState::instance();
    runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
    // The stored session differs from the server's account: another token, no expiry, and the
    // password "old".
    s.setToken(QStringLiteral("old-token"));
    s.setExpires(QString());
    s.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QStringLiteral("amy");
        d.Password = QStringLiteral("old");
    });
    RootWindow w;
    w.show();
    // The session check is registered after the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.findChild<SessionExpiryListener *>() != nullptr; }, 5000));
    // Raising tokenRefreshFailed through update must make the window show its session-expired
    // dialog.
    s.update([&s] { s.tokenRefreshFailed = true; });
    TesselDialog *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = w.findChild<TesselDialog *>(QStringLiteral("SessionExpiredDialog"));
        return box && box->isVisible();
    }, 5000));
    EXPECT_TRUE(showsTitleInside(box, QStringLiteral("Session Expired")));
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("SessionExpiredOk")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.router()->currentLocation() == QStringLiteral("/login"); }, 3000));
    // The flag is reset and pending persisted writes awaited, so later tests in this process start
    // without this state.
    s.tokenRefreshFailed = false;
    runSync(s.waitForWrites());
}

// Text that takes its colour from the palette reads on its card in either
// palette, also under a style sheet (the first-download card's title).
TEST(RootWindowTest, PaletteTextReadsOnStyledCardsInBothPalettes)
{
    // Each palette gets a fresh window under its own override.
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const SystemDarkOverride palette(dark);
        RootWindow w;
        w.show();
        w.router()->go(QStringLiteral("Wait"));
        flushDeletes();
        QLabel *title = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            title = w.findChild<QLabel *>(QStringLiteral("WaitTitle"));
            return title && title->isVisible();
        }, 5000));
        // Grabs exactly the title's area, mapped into the window's coordinates.
        const QImage img = w.grab(QRect(title->mapTo(&w, QPoint(0, 0)), title->size())).toImage();
        // The card's fill is sampled in row 1, two pixels from the right edge, away from the text.
        const QColor fill = img.pixelColor(img.width() - 2, 1);
        // The ink must differ from that fill by at least 120 as inkContrast measures it.
        EXPECT_GE(inkContrast(img, img.rect(), fill.rgb()), 120) << fill.name().toStdString();
    }
}
