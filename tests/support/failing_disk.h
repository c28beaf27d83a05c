#pragma once

// Disks that fail the way real ones do, for the code that must lose nothing
// when a copy cannot be written. Both undo themselves at the end of scope.

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <QStorageInfo>

#ifdef Q_OS_LINUX
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

// A folder nothing can be created in or renamed out of, whatever rights the
// tests run with (CI runs them as root): the immutable flag, where the file
// system has it.
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder(const QString &folder) : m_folder(folder) { set(true); }
    ~ScopedReadOnlyFolder()
    {
        if (m_set)
            set(false);
    }
    bool active() const { return m_set; }

private:
    void set(bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << m_folder.toStdString();
        int flags = 0;
        const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        ASSERT_TRUE(ok) << "the immutable flag could not be " << (on ? "set on " : "cleared from ")
                        << m_folder.toStdString();
        m_set = on;
#else
        QFile::setPermissions(m_folder,
            on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
               : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_set = on;
#endif
    }

    QString m_folder;
    bool m_set = false;
};

// A disk that is full for any file grown beyond `bytes`: writes past it fail
// (EFBIG) for this process while the scope lasts.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        if (::getrlimit(RLIMIT_FSIZE, &m_before) != 0) {
            ADD_FAILURE() << "the file size limit could not be read";
            return;
        }
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        rlimit limited = m_before;
        limited.rlim_cur = rlim_t(bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        if (!m_set)
            ADD_FAILURE() << "the file size limit could not be set";
#else
        (void)bytes;
        ADD_FAILURE() << "no file size limit on this platform";
#endif
    }
    ~ScopedFileSizeLimit()
    {
#ifdef Q_OS_LINUX
        if (!m_set)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
#endif
    }

private:
#ifdef Q_OS_LINUX
    rlimit m_before {};
    void (*m_signal)(int) = SIG_DFL;
#endif
    bool m_set = false;
};

// A file nothing can write, rename or delete, whatever rights the tests run
// with: the immutable flag, as ScopedReadOnlyFolder puts on a folder. An open
// descriptor can no longer write it either (a medium gone read-only).
class ScopedImmutableFile
{
public:
    explicit ScopedImmutableFile(const QString &file) : m_file(file) { set(true); }
    ~ScopedImmutableFile()
    {
        if (m_set)
            set(false);
    }

private:
    void set(bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << m_file.toStdString();
        int flags = 0;
        const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        ASSERT_TRUE(ok) << "the immutable flag could not be " << (on ? "set on " : "cleared from ")
                        << m_file.toStdString();
        m_set = on;
#else
        QFile::setPermissions(m_file, on ? QFileDevice::ReadOwner : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_set = on;
#endif
    }

    QString m_file;
    bool m_set = false;
};

// A disk of its own under `folder` (a file system in memory mounted there
// while the scope lasts), whose free space a test sets: a write past it fails
// with "no space left on the device", as on a disk that is really full.
// The folder must be empty when the scope begins.
class ScopedSmallDisk
{
public:
    explicit ScopedSmallDisk(const QString &folder) : m_folder(folder)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=256m,mode=0700") == 0;
        if (!m_mounted)
            ADD_FAILURE() << "no file system could be mounted on " << m_folder.toStdString() << ": "
                          << std::strerror(errno);
#else
        ADD_FAILURE() << "no small disk on this platform";
#endif
    }
    ~ScopedSmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }

    // Leaves exactly `bytes` (rounded down to whole pages) free from now on.
    void leaveFree(qint64 bytes) { resize(used() + bytes / kPage * kPage); }
    // Room enough again.
    void lift() { resize(256 * 1024 * 1024); }
    qint64 used() const
    {
        const QStorageInfo disk(m_folder);
        return disk.bytesTotal() - disk.bytesFree();
    }

private:
    static constexpr qint64 kPage = 4096;
    void resize(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        const QByteArray options = "size=" + QByteArray::number(qMax(bytes, kPage));
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT, options.constData()) != 0)
            ADD_FAILURE() << "the small disk could not be resized to " << bytes << ": " << std::strerror(errno);
#else
        (void)bytes;
#endif
    }

    QString m_folder;
    bool m_mounted = false;
};
