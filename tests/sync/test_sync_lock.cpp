#include "sync/sync_lock.h"

#include "support/failing_disk.h"
#include "support/file_mode.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

// A lock file as a process that has ended left it, readable by all.
void leaveStaleLock(const QString &path)
{
    QProcess ended;
    ended.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=NoSuchTest") });
    ASSERT_TRUE(ended.waitForFinished(10000));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(ended.processId() > 0 ? ended.processId() : 999999) + "\n"
        + QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

struct LockCase
{
    const char *name;
    bool staleBefore;
};

void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << c.name;
}

class SyncLockFile : public ::testing::TestWithParam<LockCase>
{
};

// The lock file lies beside a database only its owner may read: so is the lock.
TEST_P(SyncLockFile, IsOwnerOnlyWhileHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath("varnrosteladb.db");
    const QString lockPath = SyncLock::lockPathFor(database);
    if (GetParam().staleBefore) {
        ASSERT_NO_FATAL_FAILURE(leaveStaleLock(lockPath));
    }

    SyncLock lock;
    const SyncLock::Attempt attempt = runSync(lock.tryAcquire(database));
    ASSERT_NE(attempt.held, nullptr) << attempt.unavailable.toStdString();
    EXPECT_TRUE(isOwnerOnly(lockPath)) << std::hex << int(QFile::permissions(lockPath));
}

INSTANTIATE_TEST_SUITE_P(Files, SyncLockFile,
    ::testing::Values(LockCase { "New", false }, LockCase { "TakenOverFromAnEndedProcess", true }),
    [](const auto &info) { return std::string(info.param.name); });

// A lock file is never seen readable by others, not even in the moment it is
// made: a watcher looks at it as fast as it can while locks come and go in
// fresh folders.
TEST(SyncLockFileMode, IsOwnerOnlyFromItsFirstMoment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kFolders = 150;
    QStringList locks;
    for (int i = 0; i < kFolders; ++i)
        locks << SyncLock::lockPathFor(dir.filePath(QStringLiteral("f%1/varnrosteladb.db").arg(i)));
    std::atomic_int current { -1 };
    std::atomic_bool done { false };
    std::atomic_int seenOpen { 0 };
    std::atomic_uint seenModes { 0 };
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    std::thread watcher([&] {
        QString path;
        int at = -2;
        while (!done.load()) {
            const int now = current.load();
            if (now != at) {
                at = now;
                path = now >= 0 ? locks.at(now) : QString();
            }
            const QFileDevice::Permissions p = path.isEmpty() ? QFileDevice::Permissions() : QFile::permissions(path);
            if (p & others) {
                ++seenOpen;
                seenModes.fetch_or(uint(p.toInt()));
            }
        }
    });
    for (int i = 0; i < kFolders; ++i) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(locks.at(i)).path()));
        current.store(i);
        SyncLock lock;
        const SyncLock::Attempt attempt
            = runSync(lock.tryAcquire(dir.filePath(QStringLiteral("f%1/varnrosteladb.db").arg(i))));
        EXPECT_NE(attempt.held, nullptr) << attempt.unavailable.toStdString();
    }
    done.store(true);
    watcher.join();
    EXPECT_EQ(seenOpen.load(), 0) << "seen readable by others, permissions 0x" << std::hex << seenModes.load();
}

// A lock file left behind that names this very process (its removal failed,
// or it was written before a restart that got the same process id) is this
// process's own: it never keeps this process from syncing.
enum class LeftBehind { NamesThisProcess, ReleasedInAReadOnlyFolder };

void PrintTo(LeftBehind c, std::ostream *os)
{
    *os << (c == LeftBehind::NamesThisProcess ? "NamesThisProcess" : "ReleasedInAReadOnlyFolder");
}

class SyncLockLeftBehind : public ::testing::TestWithParam<LeftBehind>
{
};

TEST_P(SyncLockLeftBehind, NeverBlocksThisProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath("varnrosteladb.db");
    const QString lockPath = SyncLock::lockPathFor(database);
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    if (GetParam() == LeftBehind::NamesThisProcess) {
        QFile f(lockPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n"
            + QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    } else {
        SyncLock first;
        SyncLock::Holder held = runSync(first.tryAcquire(database)).held;
        ASSERT_NE(held, nullptr);
        // The folder takes no change any more while the lock is let go of.
        readOnly = std::make_unique<ScopedReadOnlyFolder>(dir.path());
        ASSERT_TRUE(readOnly->active());
    }

    SyncLock lock;
    const SyncLock::Attempt again = runSync(lock.tryAcquire(database));
    EXPECT_NE(again.held, nullptr);
    EXPECT_EQ(again.unavailable, QString());
}

INSTANTIATE_TEST_SUITE_P(Files, SyncLockLeftBehind,
    ::testing::Values(LeftBehind::NamesThisProcess, LeftBehind::ReleasedInAReadOnlyFolder),
    [](const auto &info) {
        std::ostringstream name;
        PrintTo(info.param, &name);
        return name.str();
    });

// The file is made away from the caller's thread, so a second attempt may
// come while the first is under way: the two share one lock, as a run and
// its clean-up do, and neither finds it held by "another process".
TEST(SyncLockAttempts, UnderWayTogetherShareOneLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath("varnrosteladb.db");
    SyncLock lock;
    QCoro::Task<SyncLock::Attempt> first = lock.tryAcquire(database);
    QCoro::Task<SyncLock::Attempt> second = lock.tryAcquire(database);
    SyncLock::Attempt a = runSync(std::move(first));
    SyncLock::Attempt b = runSync(std::move(second));
    ASSERT_NE(a.held, nullptr);
    EXPECT_EQ(a.held, b.held);
    EXPECT_EQ(b.unavailable, QString());

    // Held by another holder, as by another process: refused, and not as a lock that cannot be made.
    SyncLock elsewhere;
    const SyncLock::Attempt c = runSync(elsewhere.tryAcquire(database));
    EXPECT_EQ(c.held, nullptr);
    EXPECT_EQ(c.unavailable, QString());
    // Once let go of, it is the other's.
    a = {};
    b = {};
    EXPECT_NE(runSync(elsewhere.tryAcquire(database)).held, nullptr);
}

} // namespace
