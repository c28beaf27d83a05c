#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>

class ExclusiveFileLock;

// One sync at a time per database file, across processes: a lock on a file
// beside the database. The operating system lets go of it with the process
// that held it, so nothing is ever stale, and the file stays where it is
// (a folder that takes no change any more cannot keep it taken). Inside
// the process a holder is shared, so the run and the clean-up it started
// hold the same lock.
class SyncLock
{
public:
    using Holder = std::shared_ptr<ExclusiveFileLock>;

    struct Attempt
    {
        Holder held;        // null when another holder has it or it cannot be made
        QString unavailable; // why it cannot be made; empty when another holder has it
    };

    // The held lock of that database. The file is opened on a pool thread:
    // making it waits for the disk, which the GUI thread must not.
    QCoro::Task<Attempt> tryAcquire(const QString &databasePath);

    static QString lockPathFor(const QString &databasePath);

private:
    struct Making;
    QHash<QString, std::weak_ptr<ExclusiveFileLock>> m_held;
    // Attempts under way, so a second one in the meantime shares the first's.
    QHash<QString, std::shared_ptr<Making>> m_making;
};
