#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>
#include <memory>

class QLockFile;

// One sync at a time per database file, across processes: a lock file beside
// the database. Inside the process a holder is shared, so the run and the
// clean-up it started hold the same lock.
class SyncLock
{
public:
    using Holder = std::shared_ptr<QLockFile>;

    struct Attempt
    {
        Holder held;        // null when another process holds it or it cannot be made
        QString unavailable; // why it cannot be made; empty when another process holds it
    };

    // The held lock of that database. A lock left behind by a process that
    // died is taken over. The file is made on a pool thread: making it waits
    // for the disk (QLockFile syncs what it writes), which the GUI thread
    // must not.
    QCoro::Task<Attempt> tryAcquire(const QString &databasePath);

    static QString lockPathFor(const QString &databasePath);

private:
    QHash<QString, std::weak_ptr<QLockFile>> m_held;
    // Attempts under way, so a second one in the meantime shares the first's.
    QHash<QString, QFuture<Attempt>> m_making;
};
