#include "app_database.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "database_gate.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "memory_secure_store.h"
#include "router_fixture.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Log-out while a sync of the account is uploading: a real database file,
// the real runner and the stand-in server.
class LogOutDuringSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = openAppDatabase(m_dir);
        ASSERT_TRUE(serveAccount(server, "amy", "pw", "tok-123", 5));
        m_store->values = { { "ff_token", "tok-123" }, { "ff_expires", "2099-01-01T00:00:00Z" },
            { "ff_LoginDetails", R"({"Username":"amy","Password":"pw"})" } };
        runSync(FFAppState::instance().initializePersistedState(m_store));
        SyncSingleton::instance().setOnlineCheck([] { return true; });
        m_router.router()->push("Home");
    }
    void TearDown() override
    {
        SyncSingleton::instance().setOnlineCheck({});
        runSync(FFAppState::instance().waitForWrites());
        runSync(SQLiteManager::instance().close());
        InstallationSettings::instance().httpTimeoutSeconds = 60;
    }

    ConfirmDialog *dialog() const
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->objectName() == "LogOutDialog" && d->isVisible())
                return d;
        return nullptr;
    }

    qint64 count(const char *sql) { return SqliteDatabase::open(m_path)->scalar(sql).toLongLong(); }

    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    std::shared_ptr<MemorySecureStore> m_store = std::make_shared<MemorySecureStore>();
    RouterWindow m_router;
};

TEST_F(LogOutDuringSync, RunningSyncEndsBeforeTheClearAndSendsNothingMore)
{
    auto db = SqliteDatabase::open(m_path);
    db->execute("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    db->execute("INSERT INTO Attendance VALUES (6, 10, '2026-12-15', 1, 0, 0)");
    db->execute("INSERT INTO StudentNote VALUES (5, 3, '2026-12-15T10:00:00', 'Knee', 'amy', 0)");
    db.reset();
    // Long enough for the log-out dialog to be answered while the first PUT is in flight.
    server.script("PUT", "/api/attendance", ScriptedReply::delayed(1000), 1);

    QCoro::Task<void> sync = backgroundSync(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestsTo("PUT", "/api/attendance").isEmpty(); }, 5000));

    QCoro::Task<void> loggingOut = logOut(m_router.currentPage());
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }, 2000));
    QTest::mouseClick(dialog()->yesButton(), Qt::LeftButton);
    runSync(std::move(loggingOut));

    EXPECT_TRUE(sync.isReady());
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_EQ(m_router.router()->currentRouteName(), "Login");
    // The run stopped after the request it had in flight: nothing more went up. The run has ended, so each
    // request it made was awaited; its database work has answered as well.
    settleDatabase();
    EXPECT_EQ(server.requestsTo("PUT", "/api/attendance").size(), 1);
    EXPECT_TRUE(server.requestsTo("POST", "/api/person/*/note").isEmpty());
    // And nothing of the old account was written after the clear.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM StudentNote"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);
    EXPECT_FALSE(FFAppState::instance().initialUploadFinished());
}

} // namespace
