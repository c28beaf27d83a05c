#pragma once

#include "run_sync.h"
#include "signal_watch.h"
#include "sync/sync_singleton.h"

#include <QList>
#include <memory>

// The pages' sync requests seen and none run: the runner is paused (as for
// a log-out), so each request is told through its signal and then dropped.
// Made once the process's database is open, ended before it closes.
class HeldSyncRequests
{
public:
    explicit HeldSyncRequests(QList<int> &seen)
        : m_pause(runSync(SyncSingleton::instance().pause()))
        , m_watch(&SyncSingleton::instance(), &SyncSingleton::syncRequested, [&seen](int track) { seen.append(track); })
    {
    }

private:
    std::unique_ptr<SyncPause> m_pause;
    SignalWatch m_watch;
};
