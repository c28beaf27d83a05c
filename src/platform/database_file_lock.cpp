/*
 * Opens an existing database file and takes an exclusive, non-waiting lock on SQLite's lock bytes,
 * using LockFileEx on Windows and fcntl record locks elsewhere. The platform Handle owned by the
 * lock object holds the lock, so destroying the object releases it. A missing file gives null
 * without opening anything; a failure to open or lock gives null with `why` filled.
 */
#include "platform/database_file_lock.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// SQLite's lock bytes: the pending byte, the reserved byte and the 510 bytes
// of the shared range after them, 1 GiB into the file (whatever its size).
constexpr qint64 kPendingByte = 0x40000000;
// The range both branches lock is 512 bytes starting at kPendingByte.
constexpr qint64 kLockBytes = 2 + 510;
}

#ifdef Q_OS_WIN
struct DatabaseFileLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (file == INVALID_HANDLE_VALUE)
            return;
        // Unlocks exactly the offset and length that tryAcquire locked, because UnlockFileEx must
        // match a locked range.
        OVERLAPPED at {};
        at.Offset = DWORD(kPendingByte);
        UnlockFileEx(file, 0, DWORD(kLockBytes), 0, &at);
        CloseHandle(file);
    }
};

std::unique_ptr<DatabaseFileLock> DatabaseFileLock::tryAcquire(const QString &path, QString *why)
{
    why->clear();
    if (!QFileInfo::exists(path))
        return nullptr;
    auto handle = std::make_unique<Handle>();
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    handle->file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) {
        *why = QStringLiteral("the file cannot be opened (error %1)").arg(GetLastError());
        return nullptr;
    }
    OVERLAPPED at {};
    at.Offset = DWORD(kPendingByte);
    // Exclusive and fail-immediately: any other lock on the range, shared or exclusive, fails this
    // at once instead of waiting.
    if (!LockFileEx(handle->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, DWORD(kLockBytes), 0, &at)) {
        *why = QStringLiteral("another program is using the file");
        CloseHandle(handle->file);
        // Marked invalid so the Handle destructor does not unlock a range that was never locked.
        handle->file = INVALID_HANDLE_VALUE;
        return nullptr;
    }
    std::unique_ptr<DatabaseFileLock> lock(new DatabaseFileLock);
    lock->m_handle = std::move(handle);
    return lock;
}
#else
struct DatabaseFileLock::Handle
{
    int fd = -1;
    // Closing the descriptor releases the process's locks on the file.
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::unique_ptr<DatabaseFileLock> DatabaseFileLock::tryAcquire(const QString &path, QString *why)
{
    why->clear();
    if (!QFileInfo::exists(path))
        return nullptr;
    auto handle = std::make_unique<Handle>();
    // O_CLOEXEC keeps the descriptor from passing into programs this process execs.
    handle->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (handle->fd < 0) {
        *why = QStringLiteral("the file cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = kPendingByte;
    region.l_len = kLockBytes;
    // fcntl record locks belong to the whole process, so closing any other descriptor of this file
    // in this process releases them too.
    if (::fcntl(handle->fd, F_SETLK, &region) != 0) {
        // EACCES and EAGAIN both report a conflicting lock, depending on the system; any other
        // error is reported with its text.
        const int error = errno;
        *why = error == EACCES || error == EAGAIN
            ? QStringLiteral("another program is using the file")
            : QStringLiteral("the file cannot be locked: ") + QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    }
    std::unique_ptr<DatabaseFileLock> lock(new DatabaseFileLock);
    lock->m_handle = std::move(handle);
    return lock;
}
#endif

DatabaseFileLock::~DatabaseFileLock() = default;
