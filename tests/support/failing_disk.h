#pragma once

// Disks and files that fail the way real ones do, for the code that must lose
// nothing when a copy or a destruction cannot be written. Each undoes itself
// at the end of its scope.

#include <QFile>
#include <QStorageInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// A folder or file nothing can change, whatever rights the tests run with
// (CI runs them as root): the immutable flag, where the file system has it.
// In a folder nothing can be created or renamed; a file cannot be written,
// renamed or deleted, not even through a descriptor opened before (a medium
// gone read-only).
class ScopedImmutable
{
public:
    ScopedImmutable(const QString &path, bool folder) : m_path(path), m_folder(folder) { set(true); }
    ~ScopedImmutable()
    {
        if (m_set)
            set(false);
    }
    bool active() const { return m_set; }

private:
    void set(bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | (m_folder ? O_DIRECTORY : 0) | O_CLOEXEC);
        ASSERT_GE(fd, 0) << m_path.toStdString();
        int flags = 0;
        const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        ASSERT_TRUE(ok) << "the immutable flag could not be " << (on ? "set on " : "cleared from ")
                        << m_path.toStdString();
        m_set = on;
#else
        const QFileDevice::Permissions folder = m_folder ? QFileDevice::ExeOwner : QFileDevice::Permissions();
        QFile::setPermissions(m_path,
            on ? QFileDevice::ReadOwner | folder : QFileDevice::ReadOwner | QFileDevice::WriteOwner | folder);
        m_set = on;
#endif
    }

    QString m_path;
    bool m_folder;
    bool m_set = false;
};

class ScopedReadOnlyFolder : public ScopedImmutable
{
public:
    explicit ScopedReadOnlyFolder(const QString &folder) : ScopedImmutable(folder, true) { }
};

class ScopedImmutableFile : public ScopedImmutable
{
public:
    explicit ScopedImmutableFile(const QString &file) : ScopedImmutable(file, false) { }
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
