#pragma once

// A kiosk started the way main() starts it, in a folder of its own: the
// installation files, a signed-in device's stored state and the database
// under the working directory. Everything the start leaves behind (the
// window, the open database, the sync) is ended after each test, so tests
// of this kind can share one process.

#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/child_process.h"
#include "support/root_window_lookup.h"
#include "support/run_sync.h"
#include "support/test_files.h"
#include "sync/sync_singleton.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/main/database_problem_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline constexpr const char *kStartPin = "2468";

class StartFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        endWhatAStartLeft();
        ASSERT_TRUE(dir.isValid());
        writeJson("assets/environment_values/environment.json",
            QJsonObject { { "QRLandingPage", "http://127.0.0.1:9/q" }, { "ApiRoot", "http://127.0.0.1:9" },
                { "kelvoRoot", "http://127.0.0.1:9" } });
        writeJson("assets/environment_values/installation.json",
            QJsonObject { { "DefaultAppPin", kStartPin }, { "SecureStore", "file" },
                { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 2 } });
        storeState(signedInDevice());
        qputenv("ROSTELA_ASSET_DIR", dir.filePath("assets").toUtf8());
        m_before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path())); // the database lives under the working directory
        path = SQLiteManager::defaultDatabasePath();
        folder = QFileInfo(path).absolutePath();
    }

    void TearDown() override
    {
        endWhatAStartLeft();
        releaseHolder();
        QDir::setCurrent(m_before);
        qunsetenv("ROSTELA_ASSET_DIR");
    }

    // The window, the sync, the open database and the run's flags of a start
    // (this test's, or one before it in the process).
    static void endWhatAStartLeft()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<RootWindow *>(w))
                delete w;
        runSync(SyncSingleton::instance().waitUntilIdle());
        FFAppState &state = FFAppState::instance();
        runSync(state.waitForWrites());
        state.tokenRefreshFailed = false;
        state.shouldStopSync = false;
        state.syncCompleted = false;
        runSync(SQLiteManager::instance().close());
    }

    // A device that was signed in, with a school of its database.
    static QJsonObject signedInDevice()
    {
        return QJsonObject { { "ff_LoginDetails", R"({"Username":"frontdesk","Password":"pw"})" },
            { "ff_initialUploadFinished", "true" }, { "ff_clientId", "12" } };
    }
    void storeState(const QJsonObject &stored) { writeJson("secure_store.json", stored); }
    void writeJson(const QString &relative, const QJsonObject &o) { writeJsonFile(dir.filePath(relative), o); }

    // A database at version 20 at the kiosk's path, with `waiting` attendance
    // rows not yet sent (and one sent).
    // (An older `version` is built by the schema's own steps.)
    void makeDatabase(int waiting, int version = 20)
    {
        if (version == 20) {
            SQLiteManager own;
            runSync(own.initialize(path));
            runSync(own.setupDatabase());
            runSync(own.close());
        } else {
            std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(path);
            db->executeScript("CREATE TABLE Version (DBVersion integer primary key); INSERT INTO Version VALUES (0)");
            for (int n = 0; n < version; ++n)
                performMigrationStep(*db, n);
        }
        std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(path);
        db->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                    "VALUES (1000, 7, '2026-12-16', 1, 0, 1)");
        for (int i = 0; i < waiting; ++i)
            db->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                        "VALUES (?, 7, '2026-12-16', 1, 0, 0)",
                { i + 1 });
    }

    // Counted in the table itself: an index can disagree with it.
    static qint64 waitingIn(const QString &file)
    {
        return SqliteDatabase::open(file)
            ->scalar("SELECT count(*) FROM Attendance NOT INDEXED WHERE SyncComplete IN (0, 2)")
            .toLongLong();
    }

    // The files kept beside the database.
    QStringList keptFiles() const
    {
        return QDir(folder).entryList({ QStringLiteral("varnrosteladb-kept-*") }, QDir::Files, QDir::Name);
    }
    QString keptPath(const QString &name) const { return QDir(folder).filePath(name); }

    // Another program in a write transaction on the file until releaseHolder();
    // `beforeItsFirstWrite`: it holds the write lock but has written no journal yet.
    void holdWithAnotherProgram(bool beforeItsFirstWrite = false)
    {
        m_holder.start(QStringLiteral(DB_LOCK_HOLDER),
            beforeItsFirstWrite ? QStringList { path, QStringLiteral("reserve") } : QStringList { path });
        ASSERT_TRUE(m_holder.waitForStarted(5000));
        ASSERT_EQ(m_holder.nextLine(10000), "held");
    }
    // Lets it commit; what it printed ("committed" when its commit worked).
    QByteArray releaseHolder()
    {
        if (m_holder.state() == QProcess::NotRunning)
            return m_holder.rest().trimmed();
        m_holder.write("\n");
        m_holder.closeWriteChannel();
        EXPECT_TRUE(m_holder.endWithin(10000));
        return m_holder.rest().trimmed();
    }

    RootWindow *start()
    {
        runSync(runStartup());
        RootWindow *root = rootWindow();
        EXPECT_NE(root, nullptr);
        if (root) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(root));
        }
        return root;
    }

    static QString labelText(QWidget *within, const char *name)
    {
        auto *label = within ? within->findChild<QLabel *>(name) : nullptr;
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    // Presses the damaged page's way on and answers the PIN it asks for.
    void keepAsideWithPin(RootWindow *root, const QString &pin)
    {
        auto *again = root->findChild<FFButtonWidget *>("DatabaseProblemStartAgain");
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(again->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !again->loading(); }, 5000)); // an earlier tap has ended
        QTest::mouseClick(again, Qt::LeftButton);
        PinPadWidget *pad = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (pad = root->findChild<PinPadWidget *>()) && pad->isVisible(); },
            5000));
        QTest::keyClicks(pad, pin);
    }

    QTemporaryDir dir;
    QString path;
    QString folder;
    ChildProcess m_holder;
    QString m_before;
};
