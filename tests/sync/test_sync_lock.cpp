#include "sync/sync_lock.h"

#include "support/child_process.h"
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
#include <QtGlobal>
#include <gtest/gtest.h>
#include <sstream>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

// A lock file as a process that has ended left it, readable by all.
void leaveStaleLock(const QString &path)
{
    // Its id is known only while it runs.
    ChildProcess ended;
    ended.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=NoSuchTest") });
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.endWithin(10000));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid > 0 ? pid : 999999) + "\n"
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

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
// Each file this process asks the system to create in a watched folder, with
// the mode it asks for: the C library's open() and open64() (which this
// code's and Qt's creations go through) are wrapped here, and this
// executable's own definitions come before the library's. So the mode a file
// is made with is seen exactly, whatever is done to it after.
struct FileCreation
{
    std::string path;
    mode_t mode;
};

std::mutex g_creationsMutex;
std::string g_watchedFolder; // empty: nothing is watched
std::vector<FileCreation> g_creations;

bool creates(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

void noteCreation(const char *path, int flags, mode_t mode)
{
    if (!path || !creates(flags))
        return;
    const int saved = errno;
    std::string full = path;
    char here[4096] = {};
    if (path[0] != '/' && ::getcwd(here, sizeof here))
        full = std::string(here) + "/" + path;
    {
        const std::lock_guard<std::mutex> hold(g_creationsMutex);
        if (!g_watchedFolder.empty() && full.rfind(g_watchedFolder, 0) == 0)
            g_creations.push_back({ full, mode });
    }
    errno = saved;
}

using OpenFunction = int(const char *, int, ...);
} // namespace

// Named by their symbols, so that they stand in for the C library's whether
// its header declares them plainly or as wrappers of its own.
#define ROSTELA_WATCHED_OPEN(name, symbol)                                                                             \
    extern "C" int name(const char *path, int flags, ...) __asm__(symbol);                                             \
    extern "C" int name(const char *path, int flags, ...)                                                              \
    {                                                                                                                  \
        static OpenFunction *const real = reinterpret_cast<OpenFunction *>(::dlsym(RTLD_NEXT, symbol));                \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        const mode_t mode = creates(flags) ? mode_t(va_arg(args, int)) : 0;                                            \
        va_end(args);                                                                                                  \
        noteCreation(path, flags, mode);                                                                               \
        return real(path, flags, mode);                                                                                \
    }
ROSTELA_WATCHED_OPEN(rostelaWatchedOpen, "open")
ROSTELA_WATCHED_OPEN(rostelaWatchedOpen64, "open64")
#undef ROSTELA_WATCHED_OPEN

namespace {

// The creations in `folder` from its making until its end.
class FileCreations
{
public:
    explicit FileCreations(const QString &folder)
    {
        const std::lock_guard<std::mutex> hold(g_creationsMutex);
        g_creations.clear();
        g_watchedFolder = QFile::encodeName(QDir(folder).absolutePath()).toStdString() + "/";
    }
    ~FileCreations()
    {
        const std::lock_guard<std::mutex> hold(g_creationsMutex);
        g_watchedFolder.clear();
        g_creations.clear();
    }
    FileCreations(const FileCreations &) = delete;
    FileCreations &operator=(const FileCreations &) = delete;

    std::vector<mode_t> modesOf(const QString &path) const
    {
        const std::string wanted = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
        const std::lock_guard<std::mutex> hold(g_creationsMutex);
        std::vector<mode_t> modes;
        for (const FileCreation &c : g_creations)
            if (c.path == wanted)
                modes.push_back(c.mode);
        return modes;
    }
};

// A lock file is never readable by others, not even in the moment it is
// made: the system is asked for an owner-only file by the call that creates
// it. (One made open to others and narrowed after is readable in between.)
// In a folder of its own, and beside a database that is already there.
class SyncLockFileMode : public ::testing::TestWithParam<bool>
{
};

TEST_P(SyncLockFileMode, IsOwnerOnlyFromItsFirstMoment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("f/varnrosteladb.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    if (GetParam()) {
        QFile existing(database);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const QString lockPath = SyncLock::lockPathFor(database);
    ASSERT_FALSE(QFileInfo::exists(lockPath));

    const FileCreations seen(dir.path());
    SyncLock lock;
    const SyncLock::Attempt attempt = runSync(lock.tryAcquire(database));
    ASSERT_NE(attempt.held, nullptr) << attempt.unavailable.toStdString();
    const std::vector<mode_t> modes = seen.modesOf(lockPath);
    ASSERT_FALSE(modes.empty()) << "the lock file's creation was not seen";
    for (const mode_t mode : modes)
        EXPECT_TRUE((mode & (S_IRWXG | S_IRWXO)) == 0) << "made with mode 0" << std::oct << mode;
}

INSTANTIATE_TEST_SUITE_P(Folders, SyncLockFileMode, ::testing::Bool(),
    [](const auto &info) { return info.param ? std::string("BesideADatabase") : std::string("New"); });
#endif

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
