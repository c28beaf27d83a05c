#include "app/root_window.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "memory_secure_store.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/nav/initial_page.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// Runs first in this binary: the splash ends once for the whole process.
TEST(RootWindowTest, SplashThenTheSignInPageAtTheFirstRoute)
{
    RootWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rostela"));
    ASSERT_NE(w.router(), nullptr);
    EXPECT_TRUE(w.showingSplash());
    EXPECT_EQ(w.router()->currentLocation(), QStringLiteral("/"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    auto *initial = qobject_cast<InitialPage *>(w.router()->currentPage());
    ASSERT_NE(initial, nullptr);
    QWidget *login = w.findChild<QWidget *>(QStringLiteral("Login"));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(w.router()->currentLocation(), QStringLiteral("/")); // no navigation happened
    EXPECT_EQ(w.router()->depth(), 1);
}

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
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("SessionSelect")), nullptr);
    EXPECT_TRUE(w.router()->currentPage()->isVisible());
}

TEST(RootWindowTest, HomeRefusesEscapeButSettingsPagesGoBack)
{
    RootWindow w;
    w.show();
    w.router()->go(QStringLiteral("Home"));
    w.router()->push(QStringLiteral("SettingsMain"));
    w.router()->push(QStringLiteral("About"));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("SettingsMain"));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    w.router()->push(QStringLiteral("Home"));
    QTest::keyClick(w.router()->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(w.router()->currentRouteName(), QStringLiteral("Home"));
    EXPECT_EQ(w.router()->depth(), 2);
}

TEST(RootWindowTest, SessionExpiredOkOpensTheSignInPage)
{
    StandInServer server;
    ASSERT_TRUE(server.listen());
    server.setAccount(
        QStringLiteral("amy"), QStringLiteral("new"), QStringLiteral("t"), QStringLiteral("2099-01-01T00:00:00Z"));
    FFDevEnvironmentValues::instance().ApiRoot = server.root();
    FFAppState &s = FFAppState::instance();
    runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
    s.setToken(QStringLiteral("old-token"));
    s.setExpires(QString());
    s.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QStringLiteral("amy");
        d.Password = QStringLiteral("old");
    });
    RootWindow w;
    w.show();
    QTest::qWait(1); // the session check is registered after the first frame
    s.update([&s] { s.tokenRefreshFailed = true; });
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = w.findChild<QMessageBox *>(QStringLiteral("SessionExpiredDialog"));
        return box && box->isVisible();
    }, 5000));
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("SessionExpiredOk")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.router()->currentLocation() == QStringLiteral("/login"); }, 3000));
    s.tokenRefreshFailed = false;
    runSync(s.waitForWrites());
}
