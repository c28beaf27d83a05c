#include "sync/sync_lock.h"

#include "sync/sync_logging.h"

#include <QDebug>
#include <QLockFile>

QString SyncLock::lockPathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".sync-lock");
}

SyncLock::Holder SyncLock::tryAcquire(const QString &databasePath, QString *unavailable)
{
    const QString path = lockPathFor(databasePath);
    if (Holder held = m_held.value(path).lock())
        return held;
    auto file = std::make_shared<QLockFile>(path);
    // A run can take minutes: never steal a lock for its age, only from a
    // process that is gone.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        if (file->error() != QLockFile::LockFailedError) {
            const QString why
                = QStringLiteral("Sync lock %1 could not be created (error %2)").arg(path).arg(int(file->error()));
            qCWarning(lcSync).noquote() << why;
            if (unavailable)
                *unavailable = why;
        }
        return nullptr;
    }
    m_held.insert(path, file);
    return file;
}
