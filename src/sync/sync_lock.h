#pragma once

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

    // The held lock of that database, or null when another process holds it
    // or the lock file cannot be made (`unavailable` then says why, else it
    // is left empty). A lock left behind by a process that died is taken over.
    Holder tryAcquire(const QString &databasePath, QString *unavailable = nullptr);

    static QString lockPathFor(const QString &databasePath);

private:
    QHash<QString, std::weak_ptr<QLockFile>> m_held;
};
