/*
 * Tests the log-out action in a Qt widget setting. Each fixture seeds an in-memory secure store,
 * loads the app state singleton from it, and installs fake database hooks that record what the app
 * state looked like at the moment they ran. A test starts logOut on the router's current page and
 * waits for the visible confirm dialog. It answers by click or key, then finishes the coroutine
 * with runSync and checks in-memory state, persisted values, routes and error reports. The last
 * tests run clearAppState alone, and run logOut against a real SQLite file in a temporary
 * directory.
 */
#include "core/app_state.h"
#include "core/error_reporting.h"
#include "db/sqlite_manager.h"
#include "dialog_checks.h"
#include "memory_secure_store.h"
#include "router_fixture.h"
#include "run_sync.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Expected dialog bodies: the first goes with pending rows, the second with none, as the
// parameterized cases check.
const char kPendingContent[] = "Logging out will lose the pending upload data. You may want to connect to the "
                               "internet and sync before proceeding. Do you want to continue?";
const char kAboutContent[] = "Logging out will delete all current data. Do you wish to proceed?";

class LogOut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seed values that expectUntouched and the confirmed test compare against; ff_Settings is
        // read back below so a log-out can be shown to keep settings unchanged in the store.
        m_store->values = { { "ff_token", "tok-123" }, { "ff_expires", "2030-01-01T00:00:00Z" },
            { "ff_LoginDetails", R"({"Username":"amy","Password":"pw"})" },
            { "ff_Settings", R"({"PIN":"9999","MessageDisplayTime":"3 seconds"})" }, { "ff_clientId", "12" },
            { "ff_clientName", "North" }, { "ff_initialUploadFinished", "true" } };
        // The checks read token(), clientId() and the rest from the singleton, so it must be
        // loaded from the store before any test runs.
        runSync(FFAppState::instance().initializePersistedState(m_store));
        m_settingsBefore = m_store->values.value("ff_Settings");
        // The singleton outlives each test and a confirmed log-out sets this flag, so it is
        // lowered here.
        FFAppState::instance().crossTrainingSessionOnly = false;
        // Hooks in order: the pending-rows query, the clear, and the sync stop. The stop hook
        // notes shouldStopSync and the token, then returns a shared hold that the fixture watches
        // only through a weak_ptr.
        setLogOutDatabase({ [this]() -> QCoro::Task<bool> { co_return m_pending; },
            [this]() -> QCoro::Task<QList<GuardOutcome>> {
                ++m_clears;
                m_shouldStopSyncAtClear = FFAppState::instance().shouldStopSync;
                // The hold is still alive only while logOut keeps the pointer the stop hook
                // returned, so this records whether the clear ran under it.
                m_syncHeldAtClear = !m_syncHold.expired();
                if (m_clearFails)
                    throw std::runtime_error("disk I/O error");
                co_return QList<GuardOutcome>();
            },
            [this]() -> QCoro::Task<std::shared_ptr<void>> {
                m_shouldStopSyncAtStop = FFAppState::instance().shouldStopSync;
                m_tokenAtStop = FFAppState::instance().token();
                if (m_stopFails)
                    throw std::runtime_error("Another process is still syncing this database");
                auto hold = std::make_shared<int>(1);
                m_syncHold = hold;
                co_return hold;
            } });
        setErrorSink([this](const ErrorReport &r) { m_reports.append(r); });
        // Two pushes let cancelling be checked as leaving SettingsMain on top, and confirming as
        // pushing Login above it.
        m_router.router()->push("Home");
        m_router.router()->push("SettingsMain");
    }
    void TearDown() override
    {
        // The installed lambdas capture this, so they are dropped before the fixture is destroyed.
        // Pending store writes are flushed so they cannot land during the next test.
        setLogOutDatabase({});
        setErrorSink({});
        FFAppState::instance().shouldStopSync = false;
        runSync(FFAppState::instance().waitForWrites());
    }

    // Scans every widget for a visible ConfirmDialog named LogOutDialog; it returns null until
    // logOut has shown one, so callers poll it.
    ConfirmDialog *dialog() const
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->objectName() == "LogOutDialog" && d->isVisible())
                return d;
        return nullptr;
    }

    // The task is not awaited here: it stays suspended on the dialog, so the test can answer and
    // then drive it to the end with runSync.
    QCoro::Task<void> start()
    {
        auto task = logOut(m_router.currentPage());
        EXPECT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }, 2000));
        return task;
    }

    // Checks the outcome of a declined dialog: seeded values intact in memory, no clear, route
    // unchanged, and after a flush the store still holds the token and login details.
    void expectUntouched()
    {
        const FFAppState &s = FFAppState::instance();
        EXPECT_EQ(s.token(), "tok-123");
        EXPECT_EQ(s.expires(), "2030-01-01T00:00:00Z");
        EXPECT_EQ(s.LoginDetails().username(), "amy");
        EXPECT_EQ(s.clientId(), 12);
        EXPECT_FALSE(s.shouldStopSync);
        EXPECT_FALSE(s.crossTrainingSessionOnly);
        EXPECT_EQ(m_clears, 0);
        EXPECT_EQ(m_router.router()->currentRouteName(), "SettingsMain");
        runSync(FFAppState::instance().waitForWrites());
        EXPECT_EQ(m_store->values.value("ff_token"), "tok-123");
        EXPECT_EQ(m_store->values.value("ff_LoginDetails"), R"({"Username":"amy","Password":"pw"})");
    }

    // Shared with the app state through initializePersistedState, so the store's values show what
    // was persisted.
    std::shared_ptr<MemorySecureStore> m_store = std::make_shared<MemorySecureStore>();
    RouterWindow m_router;
    bool m_pending = false;
    bool m_clearFails = false;
    bool m_shouldStopSyncAtClear = false;
    bool m_stopFails = false;
    bool m_shouldStopSyncAtStop = false;
    bool m_syncHeldAtClear = false;
    // A non-empty start value lets an empty token seen at stop be told apart from the stop hook
    // never running.
    QString m_tokenAtStop = "unset";
    std::weak_ptr<void> m_syncHold;
    int m_clears = 0;
    QString m_settingsBefore;
    QList<ErrorReport> m_reports;
};

// One parameter row per dialog variant: the pending flag the query returns and the title and body
// expected.
struct DialogCase
{
    bool pending;
    const char *title;
    const char *content;
};

class LogOutDialog : public LogOut, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P(LogOutDialog, WarnsAccordingToPendingRows)
{
    m_pending = GetParam().pending;
    auto task = start();
    ConfirmDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), GetParam().title);
    EXPECT_TRUE(showsTitleInside(d, GetParam().title));
    EXPECT_EQ(d->content(), GetParam().content);
    EXPECT_EQ(d->noButton()->text(), "Cancel");
    EXPECT_EQ(d->yesButton()->text(), "Log Out");
    // "Cancel" comes first.
    EXPECT_LT(d->noButton()->x(), d->yesButton()->x());
    ASSERT_TRUE(d->noButton()->isVisible());
    // Cancel completes the task without a reset, which expectUntouched then confirms.
    QTest::mouseClick(d->noButton(), Qt::LeftButton);
    runSync(std::move(task));
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, LogOutDialog,
    ::testing::Values(DialogCase { true, "Pending Data Uploads", kPendingContent },
        DialogCase { false, "About to Log Out", kAboutContent }));

TEST_F(LogOut, EscapeAnswersNothingAndChangesNothing)
{
    auto task = start();
    // Escape closes the dialog with no answer, and the outcome must match a Cancel.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    runSync(std::move(task));
    expectUntouched();
}

TEST_F(LogOut, ConfirmedForgetsTheAccountKeepsSettingsAndOpensLogin)
{
    m_pending = true;
    auto task = start();
    ASSERT_TRUE(dialog()->yesButton()->isVisible());
    QTest::mouseClick(dialog()->yesButton(), Qt::LeftButton);
    runSync(std::move(task));

    const FFAppState &s = FFAppState::instance();
    EXPECT_EQ(m_clears, 1);
    EXPECT_TRUE(m_shouldStopSyncAtClear); // imports were told to stop before the clear
    EXPECT_TRUE(m_shouldStopSyncAtStop);
    EXPECT_EQ(m_tokenAtStop, ""); // the sync is ended once the account is forgotten
    EXPECT_TRUE(m_syncHeldAtClear); // and no run can start while the database is cleared
    EXPECT_TRUE(m_syncHold.expired()); // released once the reset is done
    EXPECT_FALSE(s.shouldStopSync); // and lowered again by the reset
    EXPECT_EQ(s.token(), "");
    EXPECT_EQ(s.expires(), "");
    EXPECT_FALSE(s.LoginDetails().Username.has_value());
    EXPECT_FALSE(s.LoginDetails().Password.has_value());
    EXPECT_EQ(s.clientId(), 0);
    EXPECT_EQ(s.clientName(), "");
    EXPECT_FALSE(s.initialUploadFinished());
    EXPECT_TRUE(s.crossTrainingSessionOnly);
    EXPECT_EQ(s.Settings().pin(), "9999");
    // The earlier routes stay in place and Login is pushed on top.
    EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home", "SettingsMain", "Login" }));

    runSync(FFAppState::instance().waitForWrites());
    EXPECT_EQ(m_store->values.value("ff_LoginDetails"), "{}");
    EXPECT_EQ(m_store->values.value("ff_Settings"), m_settingsBefore);
    EXPECT_EQ(m_store->values.value("ff_token"), "");
    EXPECT_EQ(m_store->values.value("ff_clientId"), "0");
    EXPECT_TRUE(m_reports.isEmpty());
}

// A clearing that failed resets nothing: the school and the finished first
// download stay, and no sync runs for the old account, until the sign-in
// page has emptied the device.
TEST_F(LogOut, FailedClearResetsNothingAndReachesLogin)
{
    m_clearFails = true;
    auto task = start();
    QTest::mouseClick(dialog()->yesButton(), Qt::LeftButton);
    runSync(std::move(task));
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports.first().message.contains("disk I/O error"));
    // The client id keeps its seeded 12 because the failed clear stops the reset.
    EXPECT_EQ(FFAppState::instance().clientId(), 12);
    EXPECT_TRUE(FFAppState::instance().shouldStopSync);
    EXPECT_EQ(m_router.router()->currentRouteName(), "Login");
}

// With the stop failing, the token is already emptied but the client id stays 12. Clearing is
// skipped entirely, and exactly one error reaches the sink.
TEST_F(LogOut, SyncThatCannotBeStoppedKeepsTheDatabaseResetsNothingAndReachesLogin)
{
    m_stopFails = true;
    auto task = start();
    QTest::mouseClick(dialog()->yesButton(), Qt::LeftButton);
    runSync(std::move(task));
    EXPECT_EQ(m_clears, 0); // a sync might still write after a clear
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports.first().message.contains("still syncing"));
    EXPECT_EQ(FFAppState::instance().token(), "");
    EXPECT_EQ(FFAppState::instance().clientId(), 12);
    EXPECT_TRUE(FFAppState::instance().shouldStopSync);
    EXPECT_EQ(m_router.router()->currentRouteName(), "Login");
}

TEST_F(LogOut, UnknownPendingStateWarnsOfPendingUploads)
{
    // The throw makes the query fail when awaited. The third hook is left empty because the test
    // only cancels.
    setLogOutDatabase({ []() -> QCoro::Task<bool> {
                           throw std::runtime_error("database is locked");
                           co_return false;
                       },
        []() -> QCoro::Task<QList<GuardOutcome>> { co_return QList<GuardOutcome>(); }, {} });
    auto task = start();
    // A query that fails is treated like pending rows, so the stronger warning shows.
    EXPECT_EQ(dialog()->title(), "Pending Data Uploads");
    QTest::mouseClick(dialog()->noButton(), Qt::LeftButton);
    runSync(std::move(task));
}

// ---- clearAppState on its own

TEST_F(LogOut, ClearAppStateNotifiesTwiceAndKeepsSettingsAndLogin)
{
    FFAppState &s = FFAppState::instance();
    // Setting values inside update before the spy exists keeps these changes out of the count, so
    // only clearAppState's two notifications are seen.
    s.update([&s] {
        s.setCrossAxisCount(9);
        s.setDay(17);
        s.setMonth(11);
        s.setScannedCodeV2("ABC");
        s.setCompanyLogo("https://logo.example/a.png");
        s.shouldStopSync = true;
        s.syncCompleted = true;
    });
    QSignalSpy spy(&s, &FFAppState::changed);
    runSync(clearAppState());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(s.crossAxisCount(), 6);
    EXPECT_EQ(s.day(), 1);
    EXPECT_EQ(s.month(), 1);
    EXPECT_EQ(s.scannedCodeV2(), "");
    EXPECT_EQ(s.companyLogo(), "");
    EXPECT_EQ(s.token(), "");
    EXPECT_TRUE(s.crossTrainingSessionOnly);
    EXPECT_FALSE(s.shouldStopSync);
    EXPECT_TRUE(s.syncCompleted); // not the reset's business
    EXPECT_EQ(s.expires(), "2030-01-01T00:00:00Z");
    EXPECT_EQ(s.LoginDetails().username(), "amy");
    EXPECT_EQ(s.Settings().pin(), "9999");
    // The reset leaves syncCompleted alone and the singleton carries into later tests, so it is
    // lowered by hand.
    s.syncCompleted = false;
}

// ---- against the real database

TEST(LogOutDatabaseFile, FreshDatabaseAsksAboutToLogOutAndClears)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The real database singleton in a temporary file. The hooks are emptied so logOut does not
    // use the fixture's fakes; this test has no fixture.
    SQLiteManager &db = SQLiteManager::instance();
    runSync(db.initialize(dir.filePath("varnrosteladb.db")));
    runSync(db.setupDatabase());
    setLogOutDatabase({});
    RouterWindow w;
    auto task = logOut(w.currentPage());
    ConfirmDialog *d = nullptr;
    // Matches any visible ConfirmDialog by type, not name, and allows 5000 ms for the real
    // database query.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *t : QApplication::allWidgets())
                if (auto *c = qobject_cast<ConfirmDialog *>(t); c && c->isVisible())
                    d = c;
            return d != nullptr;
        },
        5000));
    EXPECT_EQ(d->title(), "About to Log Out");
    QTest::mouseClick(d->yesButton(), Qt::LeftButton);
    runSync(std::move(task));
    // After confirming, the real database reports nothing left to upload.
    EXPECT_FALSE(runSync(db.anyDataToUpload()));
    EXPECT_EQ(w.router()->currentRouteName(), "Login");
    // Closes the singleton's database before the temporary directory is removed at scope end.
    runSync(db.close());
}

} // namespace
