#pragma once

#include <QString>
#include <memory>

// An exclusive lock on a file, held while the object lives. The operating
// system lets go of it when the process ends, however it ends, so a lock is
// never left behind by a process that died, and the file itself is never
// removed: a folder that takes no change any more cannot keep the lock
// taken. Each object holds on its own, also against another object of the
// same process.
class ExclusiveFileLock
{
public:
    enum class Outcome {
        Held,
        HeldElsewhere, // another holder has it
        Unavailable, // the file cannot be made or opened
    };

    // Takes the lock without waiting. A file that does not exist is made,
    // readable and writable by its owner only from its first moment; one
    // that others may read is made owner-only. Null unless `outcome` is Held;
    // `why` says what failed for Unavailable.
    static std::unique_ptr<ExclusiveFileLock> tryAcquire(const QString &path, Outcome *outcome, QString *why);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

private:
    ExclusiveFileLock() = default;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
