#include "sync/sync_lock.h"

#include "core/async.h"
#include "platform/exclusive_file_lock.h"
#include "sync/sync_logging.h"

#include <QCoroFuture>
#include <QFuture>
#include <QDebug>

// What the pool thread made. The lock is handed over here, not as the
// future's result: a result lives on in the future (and in the pool's copy
// of it) after its last user is done, and the file would stay locked.
struct SyncLock::Making
{
    ExclusiveFileLock::Outcome outcome = ExclusiveFileLock::Outcome::Unavailable;
    std::unique_ptr<ExclusiveFileLock> lock;
    QString why;
    QFuture<void> done;
};

QString SyncLock::lockPathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".sync-lock");
}

QCoro::Task<SyncLock::Attempt> SyncLock::tryAcquire(const QString &databasePath)
{
    const QString path = lockPathFor(databasePath);
    if (Holder held = m_held.value(path).lock())
        co_return Attempt { std::move(held), QString() };
    std::shared_ptr<Making> making = m_making.value(path);
    if (!making) {
        making = std::make_shared<Making>();
        // The job's own reference is let go of before the future finishes.
        making->done = onPoolThread([path, made = making] {
            made->lock = ExclusiveFileLock::tryAcquire(path, &made->outcome, &made->why);
        });
        m_making.insert(path, making);
    }
    const QFuture<void> done = making->done;
    co_await done;
    // The first attempt back settles it; the others share what it found.
    if (m_making.value(path) == making) {
        m_making.remove(path);
        if (making->lock) {
            Holder held(std::move(making->lock));
            m_held.insert(path, held);
            co_return Attempt { std::move(held), QString() };
        }
        if (making->outcome == ExclusiveFileLock::Outcome::Unavailable)
            qCWarning(lcSync).noquote() << QStringLiteral("Sync lock %1 could not be made: %2").arg(path, making->why);
    }
    if (Holder held = m_held.value(path).lock())
        co_return Attempt { std::move(held), QString() };
    if (making->outcome == ExclusiveFileLock::Outcome::Unavailable)
        co_return Attempt { nullptr, QStringLiteral("Sync lock %1 could not be made: %2").arg(path, making->why) };
    co_return Attempt {};
}
