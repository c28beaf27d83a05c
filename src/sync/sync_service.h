#pragma once

#include "sync/sync_singleton.h"

#include <QCoroTask>
#include <memory>

// The one way to ask for a sync. Track 1 uploads check-ins and people only;
// 2 and 3 upload everything and import; 4 is the start-up sync.
QCoro::Task<void> backgroundSync(int track);

// Completes when this process runs no sync and no clean-up it started; a
// process that ends after its sync waits for it first.
QCoro::Task<void> syncIdle();

// For log-out, before it clears the database: ends a running sync of this
// process, waits until nothing of it can write any more (and until a run of
// another process on the same file has ended), and keeps every run from
// starting while the returned pause lives. Never throws.
QCoro::Task<std::unique_ptr<SyncPause>> stopSyncForLogOut();

// Start-up hooks: the start-up sync request (returns at once) and the push hub
// (returns when its first connection attempt has ended).
QCoro::Task<void> setupDataUpdate();
QCoro::Task<void> setupSignalr();
