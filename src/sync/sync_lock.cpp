#include "sync/sync_lock.h"

#include "core/async.h"
#include "sync/sync_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QLockFile>

namespace {

SyncLock::Attempt lockFile(const QString &path)
{
    auto file = std::make_shared<QLockFile>(path);
    // A run can take minutes: never steal a lock for its age, only from a
    // process that is gone.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        if (file->error() == QLockFile::LockFailedError)
            return {};
        return { nullptr,
            QStringLiteral("Sync lock %1 could not be created (error %2)").arg(path).arg(int(file->error())) };
    }
    // Owner-only, as the database beside it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return { std::move(file), QString() };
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
