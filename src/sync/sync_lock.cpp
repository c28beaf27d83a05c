#include "sync/sync_lock.h"

#include "core/async.h"
#include "platform/exclusive_file_lock.h"
#include "sync/sync_logging.h"

#include <QCoroFuture>
#include <QDebug>

namespace {

SyncLock::Attempt lockFile(const QString &path)
{
    ExclusiveFileLock::Outcome outcome = ExclusiveFileLock::Outcome::Unavailable;
    QString why;
    std::unique_ptr<ExclusiveFileLock> lock = ExclusiveFileLock::tryAcquire(path, &outcome, &why);
    switch (outcome) {
    case ExclusiveFileLock::Outcome::Held:
        return { std::move(lock), QString() };
    case ExclusiveFileLock::Outcome::HeldElsewhere:
        return {};
    case ExclusiveFileLock::Outcome::Unavailable:
        break;
    }
    return { nullptr, QStringLiteral("Sync lock %1 could not be made: %2").arg(path, why) };
}

} // namespace

QString SyncLock::lockPathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".sync-lock");
}

QCoro::Task<SyncLock::Attempt> SyncLock::tryAcquire(const QString &databasePath)
{
    const QString path = lockPathFor(databasePath);
    if (Holder held = m_held.value(path).lock())
        co_return Attempt { std::move(held), QString() };
    const bool first = !m_making.contains(path);
    if (first)
        m_making.insert(path, onPoolThread([path] { return lockFile(path); }));
    const QFuture<Attempt> making = m_making.value(path);
    Attempt attempt = co_await making;
    if (first) {
        m_making.remove(path);
        if (attempt.held)
            m_held.insert(path, attempt.held);
        else if (!attempt.unavailable.isEmpty())
            qCWarning(lcSync).noquote() << attempt.unavailable;
    }
    co_return attempt;
}
