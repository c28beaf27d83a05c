// Starts of a device in the states a person leaves it in, with the real
// start-up order and its start-up sync running before the sign-in page
// decides. Each start finds the process as a new one has it (StartUpScope).
#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "demo_school.h"
#include "support/gui/start_up_scope.h"
#include "support/root_window_lookup.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "support/test_files.h"
#include "sync/sync_singleton.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr const char *kPin = "1357";

class StartStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        school = makeDemoSchool(QDateTime::currentDateTime(), 40);
        server.loadData(school.data);
        server.setAccount(school.username, school.password, school.token, school.expires);
        m_scope.emplace(dir.path()); // the database lives under the working directory
    }
    void TearDown() override { m_scope.reset(); }

    // The installation, pointed at `apiRoot`, and the stored state.
    void install(const QString &apiRoot, const QJsonObject &stored)
    {
        writeJson("assets/environment_values/environment.json",
            QJsonObject { { "QRLandingPage", apiRoot + "/checkin" }, { "ApiRoot", apiRoot }, { "kelvoRoot", apiRoot } });
        writeJson("assets/environment_values/installation.json",
            QJsonObject { { "DefaultAppPin", kPin }, { "SecureStore", "file" },
                { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 3 } });
        writeJson("secure_store.json", stored);
        qputenv("ROSTELA_ASSET_DIR", dir.filePath("assets").toUtf8());
    }

    // Signed in on this device: user name, password and a token.
    QJsonObject signedIn() const
    {
        return QJsonObject { { "ff_LoginDetails",
                                 QString::fromUtf8(QJsonDocument(QJsonObject { { "Username", school.username },
                                                                     { "Password", school.password } })
                                                       .toJson(QJsonDocument::Compact)) },
            { "ff_token", school.token }, { "ff_expires", school.expires } };
    }

    // Starts as main does, lets the start-up sync end, then the splash:
    // the sign-in page decides with the sync's outcome in the app state.
    LoginWidget *startAndDecide()
    {
        runSync(runStartup());
        RootWindow *root = rootWindow();
        if (!root || !QTest::qWaitForWindowExposed(root))
            return nullptr;
        runSync(SyncSingleton::instance().waitUntilIdle());
        AppStateNotifier::instance().stopShowingSplashImage();
        LoginWidget *login = nullptr;
        const bool decided = QTest::qWaitFor(
            [&] { return (login = root->findChild<LoginWidget *>()) && login->openingDone(); }, 5000);
        return decided ? login : nullptr;
    }

    void writeJson(const QString &relative, const QJsonObject &o) { writeJsonFile(dir.filePath(relative), o); }

    QTemporaryDir dir;
    StandInServer server;
    DemoSchool school;
    std::optional<StartUpScope> m_scope;
};

// The server does not answer at all: nothing refused the stored sign-in, so a
// returning device opens as one (PIN lock, then Home with its school).
TEST_F(StartStates, AReturningDeviceStartsOfflineBehindThePinLock)
{
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QJsonObject stored = signedIn();
    stored.insert("ff_expires", "2000-01-01T00:00:00Z"); // the token must be renewed: a sign-in is tried
    stored.insert("ff_initialUploadFinished", "true");
    stored.insert("ff_clientId", "7");
    stored.insert("ff_clientName", "Northgate");
    install(nowhere, stored);

    LoginWidget *login = startAndDecide();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(FFAppState::instance().tokenRefreshFailed);
    EXPECT_EQ(login->openingDecision(), LoginOpening::PinLock);
    EXPECT_EQ(login->findChild<TesselDialog *>("SessionExpiredAlert"), nullptr);
    PinPadWidget *pad = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pad = rootWindow()->findChild<PinPadWidget *>()) != nullptr; }, 5000));
    QTest::keyClicks(pad, QString::fromLatin1(kPin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootWindow()->router()->currentRouteName() == "Home"; }, 5000));
    EXPECT_EQ(FFAppState::instance().clientName(), "Northgate");
    // The sync waits for the next request; it was not counted as a refusal.
    EXPECT_GT(SyncSingleton::instance().pendingTrack(), 0);
}

// Signed in, then the kiosk was quit on the first-download page before
// "Proceed". The start-up sync completes a run before the splash ends, but
// no school was chosen: the first setup is unfinished, and the page says so.
TEST_F(StartStates, QuitOnTheFirstDownloadPageAsksForTheSignInAgain)
{
    install(server.root(), signedIn());
    LoginWidget *login = startAndDecide();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(FFAppState::instance().initialUploadFinished()); // the start-up sync ran to its end
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
    EXPECT_EQ(login->openingDecision(), LoginOpening::LoginRequired);
    EXPECT_EQ(rootWindow()->findChild<PinPadWidget *>(), nullptr);
    auto *box = login->findChild<TesselDialog *>("LoginRequiredAlert");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Login Required");
}

} // namespace
