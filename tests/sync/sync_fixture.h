#pragma once

#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "platform/secure_store.h"
#include "support/app_database.h"
#include "support/child_process.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"
#include "support/signed_in_device.h"
#include "support/stand_in_server.h"
#include "sync/sync_lock.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A signed-in device against the stand-in server: a real database file in a
// temporary folder opened by the process's manager, a token the server
// accepts, a network that reads as online, and crash reports collected.
class SyncFixture : public ::testing::Test
{
public:
    static constexpr const char *kUser = "kiosk";
    static constexpr const char *kPassword = "pw-1";
    static constexpr const char *kToken = "token-1";

    // The app state of a device signed in with a token far from its expiry.
    static void signInDevice() { ::signInDevice(kUser, kPassword, kToken); }

protected:

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = openAppDatabase(m_dir);
        ASSERT_TRUE(serveAccount(server, kUser, kPassword, kToken, 1));

        signInDevice();
        FFAppState &state = FFAppState::instance();
        state.setInitialUploadFinished(false);
        state.syncCompleted = false;
        state.syncInProgress = false;
        state.tokenRefreshFailed = false;
        state.shouldStopSync = false;

        SyncSingleton::instance().setOnlineCheck([] { return true; });
        setErrorSink([this](const ErrorReport &r) { reports.append(r); });
    }

    void TearDown() override
    {
        setErrorSink({});
        SyncSingleton::instance().setOnlineCheck({});
        // A pause drops what a test left pending, so it cannot leak into the next one.
        runSync(SyncSingleton::instance().pause()).reset();
        runSync(SQLiteManager::instance().close());
        InstallationSettings::instance().httpTimeoutSeconds = 60;
    }

    // A connection of the test's own, for seeding and checks.
    std::unique_ptr<SqliteDatabase> raw() { return SqliteDatabase::open(m_path); }
    void exec(const char *sql, const QVariantList &values = {}) { raw()->execute(sql, values); }
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values); }
    qint64 count(const char *sql, const QVariantList &values = {}) { return scalar(sql, values).toLongLong(); }
    std::optional<qint64> stateOf(const char *sql, const QVariantList &values = {})
    {
        const QVariant v = scalar(sql, values);
        return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    }

    void sync(int track) { runSync(backgroundSync(track)); }

    // True when nobody holds this database's sync lock (a holder of its own asks, as another process would).
    bool syncLockIsFree() const
    {
        SyncLock probe;
        return runSync(probe.tryAcquire(m_path)).held != nullptr;
    }

#ifdef ROSTELA_BACKGROUND_TASK_CHILD
    // The background task in a process of its own, on this test's database
    // and server, signed in as this device; `input` is the task's input data.
    // This process's event loop serves its requests: wait with finish().
    std::unique_ptr<ChildProcess> startBackgroundTask(const QString &input)
    {
        const QString assets = m_dir.filePath(QStringLiteral("assets"));
        EXPECT_TRUE(QDir().mkpath(assets + QStringLiteral("/environment_values")));
        const QString storePath = m_dir.filePath(QStringLiteral("background_store.json"));
        writeFile(assets + QStringLiteral("/environment_values/environment.json"),
                  QJsonDocument(QJsonObject{{"QRLandingPage", server.root()}, {"ApiRoot", server.root()},
                                            {"kelvoRoot", server.root()}})
                          .toJson());
        writeFile(assets + QStringLiteral("/environment_values/installation.json"),
                  QJsonDocument(QJsonObject{{"SecureStore", "file"}, {"SecureStoreFile", storePath},
                                            {"HttpTimeoutSeconds", 10}})
                          .toJson());
        const std::unique_ptr<SecureStore> store = makeFileSecureStore(storePath);
        runSync(store->write(QStringLiteral("ff_token"), QString::fromLatin1(kToken)));
        runSync(store->write(QStringLiteral("ff_expires"), QStringLiteral("2099-01-01T00:00:00Z")));
        runSync(store->write(QStringLiteral("ff_LoginDetails"),
                             QStringLiteral(R"({"Username":"%1","Password":"%2"})").arg(kUser, kPassword)));

        auto child = std::make_unique<ChildProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ROSTELA_ASSET_DIR"), assets);
        child->setProcessEnvironment(env);
        child->setWorkingDirectory(m_dir.path()); // the database lies under the working directory
        child->start(QStringLiteral(ROSTELA_BACKGROUND_TASK_CHILD),
                     {QStringLiteral("--background-task"), QStringLiteral("com-varn-attendanceSync"),
                      QStringLiteral("--input"), input});
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }

    // Serves the child's requests until it has ended; its exit code, and a
    // failure when that is not 0 (the child shows what it said).
    static int finish(QProcess &child)
    {
        const int code = ended(child);
        if (code != 0)
            ADD_FAILURE() << "the background task ended with " << code;
        return code;
    }

    // Serves the child's requests until it has ended; its exit code (-1 for a
    // crash). A child still running after 20 s is ended and fails the test.
    static int ended(QProcess &child)
    {
        QDeadlineTimer bound(20000);
        while (child.state() != QProcess::NotRunning) {
            if (bound.hasExpired()) {
                child.kill();
                child.waitForFinished(5000);
                ADD_FAILURE() << "the background task had not ended after 20 s";
                return -1;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
#endif

    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    QList<ErrorReport> reports;
};
