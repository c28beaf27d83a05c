/*
 * Free entry points forward to the process-wide SyncSingleton; each holds the returned task in a
 * local before awaiting it, and passes on its result.
 */
#include "sync/sync_service.h"

#include "sync/sync_singleton.h"

QCoro::Task<void> backgroundSync(int track)
{
    QCoro::Task<void> run = SyncSingleton::instance().backgroundSync(track);
    co_await run;
}

QCoro::Task<void> syncIdle()
{
    QCoro::Task<void> idle = SyncSingleton::instance().waitUntilIdle();
    co_await idle;
}

QCoro::Task<std::unique_ptr<SyncPause>> stopSyncForLogOut()
{
    QCoro::Task<std::unique_ptr<SyncPause>> paused = SyncSingleton::instance().pause();
    co_return co_await paused;
}
