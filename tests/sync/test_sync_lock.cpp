#include "sync/sync_lock.h"

#include "support/file_mode.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    SyncLock::Holder held = runSync(lock.tryAcquire(database)).held;
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(isOwnerOnly(lockPath)) << std::hex << int(QFile::permissions(lockPath));
}

INSTANTIATE_TEST_SUITE_P(Files, SyncLockFile,
    ::testing::Values(LockCase { "New", false }, LockCase { "TakenOverFromAnEndedProcess", true }),
    [](const auto &info) { return std::string(info.param.name); });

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
    const SyncLock::Attempt a = runSync(std::move(first));
    const SyncLock::Attempt b = runSync(std::move(second));
    ASSERT_NE(a.held, nullptr);
    EXPECT_EQ(a.held, b.held);
    EXPECT_EQ(b.unavailable, QString());

    // Held by another lock file, as by another process: refused, and not as a lock that cannot be made.
    QLockFile other(SyncLock::lockPathFor(dir.filePath("other.db")));
    ASSERT_TRUE(other.tryLock(0));
    SyncLock elsewhere;
    const SyncLock::Attempt c = runSync(elsewhere.tryAcquire(dir.filePath("other.db")));
    EXPECT_EQ(c.held, nullptr);
    EXPECT_EQ(c.unavailable, QString());
}

} // namespace
