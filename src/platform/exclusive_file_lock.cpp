#include "platform/exclusive_file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
struct ExclusiveFileLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    // Closing the handle lets go of its lock.
    ~Handle()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString &path, Outcome *outcome, QString *why)
{
    why->clear();
    *outcome = Outcome::Unavailable;
    if (!QFileInfo::exists(path)) {
        // Qt gives a new file an access list for its owner alone.
        QFile made(path);
        if (!made.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && !QFileInfo::exists(path)) {
            *why = QStringLiteral("the file cannot be made: ") + made.errorString();
            return nullptr;
        }
    }
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    auto handle = std::make_unique<Handle>();
    for (const DWORD access : { DWORD(GENERIC_READ | GENERIC_WRITE), DWORD(GENERIC_READ) }) {
        handle->file = CreateFileW(native.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle->file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED)
            break;
    }
    if (handle->file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            // Opened by a holder that shares it with nobody.
            *outcome = Outcome::HeldElsewhere;
            return nullptr;
        }
        *why = QStringLiteral("the file cannot be opened (error %1)").arg(error);
        return nullptr;
    }
    OVERLAPPED at {};
    if (!LockFileEx(handle->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            *outcome = Outcome::HeldElsewhere;
            return nullptr;
        }
        *why = QStringLiteral("the file cannot be locked (error %1)").arg(error);
        return nullptr;
    }
    std::unique_ptr<ExclusiveFileLock> lock(new ExclusiveFileLock);
    lock->m_handle = std::move(handle);
    *outcome = Outcome::Held;
    return lock;
}
#else
struct ExclusiveFileLock::Handle
{
    int fd = -1;
    // Closing the descriptor lets go of its lock.
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString &path, Outcome *outcome, QString *why)
{
    why->clear();
    *outcome = Outcome::Unavailable;
    const QByteArray name = QFile::encodeName(path);
    auto handle = std::make_unique<Handle>();
    // Made with the owner's rights alone: a umask can only take rights away.
    handle->fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (handle->fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A file this process may only read still takes a lock.
        handle->fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (handle->fd < 0) {
        *why = QStringLiteral("the file cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct stat made {};
    if (::fstat(handle->fd, &made) == 0 && (made.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        (void)::fchmod(handle->fd, S_IRUSR | S_IWUSR); // made by an earlier version; best effort
    // flock, not fcntl: its lock belongs to this open file, not to the whole
    // process, so a second holder in this process is refused as well, and
    // closing another descriptor of the file lets go of nothing.
    if (::flock(handle->fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            *outcome = Outcome::HeldElsewhere;
            return nullptr;
        }
        *why = QStringLiteral("the file cannot be locked: ") + QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    }
    std::unique_ptr<ExclusiveFileLock> lock(new ExclusiveFileLock);
    lock->m_handle = std::move(handle);
    *outcome = Outcome::Held;
    return lock;
}
#endif

ExclusiveFileLock::~ExclusiveFileLock() = default;
