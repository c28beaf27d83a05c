// The start's awaited steps in their order, the splash on screen while they
// run, and the interface only after the push hub's first attempt has ended:
// here the hub holds its answer, so the start stops at that step for as
// long as the test looks.
#include "app/root_window.h"
#include "app/startup.h"
#include "app/startup_timing.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "platform/keep_awake.h"
#include "support/gui/start_up_scope.h"
#include "support/hub_test_server.h"
#include "support/root_window_lookup.h"
#include "support/run_sync.h"
#include "support/signal_watch.h"
#include "support/stand_in_server.h"
#include "support/test_files.h"
#include "sync/sync_singleton.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QEvent>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Counts the frames painted into the start's window (any of its widgets).
class FrameCount : public QObject
{
public:
    FrameCount() { qApp->installEventFilter(this); }
    ~FrameCount() override { qApp->removeEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<RootWindow *>(static_cast<QWidget *>(watched)->window()))
            ++frames;
        return false;
    }
};

class StartOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        hub = &server.enablePushHub();
        m_scope.emplace(dir.path()); // the database lives under the working directory
        const QString root = server.root();
        writeJsonFile(dir.filePath("assets/environment_values/environment.json"),
            QJsonObject { { "QRLandingPage", root + "/checkin" }, { "ApiRoot", root }, { "kelvoRoot", root } });
        writeJsonFile(dir.filePath("assets/environment_values/installation.json"),
            QJsonObject { { "SecureStore", "file" }, { "SecureStoreFile", dir.filePath("secure_store.json") },
                { "HttpTimeoutSeconds", 3 } });
        // A school chosen and the screen kept on; no sign-in stored, so the
        // start-up sync asks the server nothing.
        writeJsonFile(dir.filePath("secure_store.json"),
            QJsonObject { { "ff_clientId", "12" }, { "ff_Settings", R"({"ScreenAwake":"true"})" } });
        qputenv("ROSTELA_ASSET_DIR", dir.filePath("assets").toUtf8());
        runSync(screenSleep(false));
        startup_timing::setStepListener([this](const char *step) { steps.append(QByteArray(step)); });
    }
    void TearDown() override
    {
        startup_timing::setStepListener({});
        hub->releaseHeld();
        m_scope.reset();
        runSync(screenSleep(false));
    }

    QTemporaryDir dir;
    StandInServer server;
    HubTestServer *hub = nullptr;
    QList<QByteArray> steps;
    std::optional<StartUpScope> m_scope;
};

// A new device (no database yet) whose server holds the hub's negotiation:
// the window shows the splash, painted, while that step waits; every step
// before it has ended, in the order of the start, and the interface (the
// router and its first route) starts only once the attempt has ended.
TEST_F(StartOrder, TheSplashIsPaintedWhileTheHubsFirstAttemptWaitsAndTheInterfaceStartsAfterIt)
{
    hub->queueNegotiate(HubTestServer::NegotiateScript(200, std::nullopt, true));
    QList<int> requested;
    SignalWatch syncs(&SyncSingleton::instance(), &SyncSingleton::syncRequested,
        [&requested](int track) { requested.append(track); });

    FrameCount painted;

    QCoro::Task<void> start = runStartup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->negotiates().size() == 1; }, 10000))
        << "steps: " << steps.join(", ").toStdString();
    RootWindow *root = rootWindow();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.frames > 0; }, 5000));

    // On screen: the splash alone; the interface has not started.
    EXPECT_TRUE(root->isVisible());
    EXPECT_TRUE(root->launching());
    EXPECT_EQ(root->router(), nullptr);
    QWidget *splash = root->findChild<QWidget *>(QStringLiteral("splash"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), root->size());

    // Every step before the hub's has ended, each in its turn.
    EXPECT_EQ(steps,
        (QList<QByteArray> { "settings read", "database opened", "theme", "splash shown", "app state read",
            "crash reporting", "database set up", "screen sleep", "data update" }));
    EXPECT_EQ(FFDevEnvironmentValues::instance().ApiRoot, server.root());
    EXPECT_EQ(FFAppState::instance().clientId(), 12);
    EXPECT_EQ(readSchemaVersion(*SqliteDatabase::open(SQLiteManager::defaultDatabasePath())), kSchemaVersion);
    EXPECT_TRUE(screenKeptAwake());
    EXPECT_EQ(requested, QList<int> { 4 });

    // The attempt ends: then the interface starts at the first route, which
    // shows the splash or the sign-in page (the splash ends once a process),
    // and the window's own splash is gone.
    hub->releaseHeld();
    runSync(std::move(start));
    EXPECT_EQ(steps.mid(9), (QList<QByteArray> { "push hub", "interface started" }));
    EXPECT_FALSE(root->launching());
    ASSERT_NE(root->router(), nullptr);
    EXPECT_TRUE(root->router()->isVisible());
    EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/"));
    EXPECT_EQ(root->findChild<QWidget *>(QStringLiteral("splash"), Qt::FindDirectChildrenOnly), nullptr);
}

} // namespace
