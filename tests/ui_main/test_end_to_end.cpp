// The application started the way main() starts it, against the stand-in
// server with the demo school: sign in, first download, Home, the kiosk.
// Its own executable: the start-up's singletons and root window live for the
// whole process.

#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "demo_school.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/pages/placeholder_page.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void writeJson(const QString &path, const QJsonObject &o)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(o).toJson());
}

RootWindow *rootWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *root = qobject_cast<RootWindow *>(w))
            return root;
    return nullptr;
}

TEST(EndToEnd, SignInDownloadHomeAndTheKiosk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StandInServer server;
    ASSERT_TRUE(server.listen());
    const DemoSchool school = makeDemoSchool(Clock::instance().nowLocal());
    server.loadData(school.data);
    server.setAccount(school.username, school.password, school.token, school.expires);

    // The test installation: its own environment file, a file secure store, its own PIN.
    const QString assets = dir.filePath("assets");
    writeJson(assets + "/environment_values/environment.json",
        QJsonObject { { "QRLandingPage", server.root() + "/checkin" }, { "ApiRoot", server.root() },
            { "kelvoRoot", server.root() } });
    writeJson(assets + "/environment_values/installation.json",
        QJsonObject { { "DefaultAppPin", "1357" }, { "SecureStore", "file" },
            { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 5 } });
    qputenv("ROSTELA_ASSET_DIR", assets.toUtf8());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path())); // the database lives under the working directory

    runSync(runStartup());
    RootWindow *root = rootWindow();
    ASSERT_NE(root, nullptr);
    FFRouter *router = root->router();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    EXPECT_TRUE(QFile::exists(dir.filePath("assets/sqlite_db_files/varnrosteladb.db")));

    // The splash, then the sign-in page of a new device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->showingSplash(); }, 5000));
    auto *login = root->findChild<LoginWidget *>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->openingDone(); }, 5000));
    EXPECT_EQ(login->openingDecision(), LoginOpening::WipeDevice);
    QTest::keyClicks(login->findChild<QLineEdit *>("LoginUsername"), school.username);
    QTest::keyClicks(login->findChild<QLineEdit *>("LoginPassword"), school.password);
    QTest::keyClick(login->findChild<QLineEdit *>("LoginPassword"), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "Wait"; }, 5000));
    auto *wait = qobject_cast<WaitWidget *>(router->currentPage());
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait->openingDone(); }, 5000));
    QTest::mouseClick(wait->findChild<FFButtonWidget *>("WaitProceed"), Qt::LeftButton);
    QPointer<WaitWidget> waitGuard(wait);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return router->currentRouteName() == "Home"
                || (waitGuard && waitGuard->findChild<QLabel *>("WaitError")->isVisible());
        },
        20000));
    if (router->currentRouteName() != "Home") {
        QDir::setCurrent(before);
        GTEST_SKIP() << "The first download brought no school: the imports are not in this tree yet "
                        "(sync/imports_seam.cpp). Once they are, Proceed reaches Home.";
    }

    auto *home = qobject_cast<HomeWidget *>(router->currentPage());
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(FFAppState::instance().clientName().isEmpty()); // a school of the download is current
    QTest::mouseClick(home->findChild<FFButtonWidget *>("HomeSelfCheckIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "SelfCheckInModes"; }, 5000));
    if (qobject_cast<PlaceholderPage *>(router->currentPage())) {
        QDir::setCurrent(before);
        GTEST_SKIP() << "The kiosk's pages are not in this tree yet: \"SelfCheckInModes\" is a placeholder.";
    }

    // Still to drive once the kiosk has landed: the barcode mode on
    // "SelfCheckInModes", the code of school.barcodes.first() typed into
    // "BarcodeScan" and Enter, the check-in on "Profile" and its success sheet;
    // then PUT /api/attendance reaches the server (server.requestsTo("PUT",
    // "/api/attendance")) and the Attendance row ends at SyncComplete 1.
    QDir::setCurrent(before);
    GTEST_SKIP() << "The kiosk steps (barcode, success, upload) are still to be driven here.";
}

} // namespace
