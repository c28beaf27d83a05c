#pragma once

#include "core/app_state.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"

#include <memory>

// The process's app state as a new process has it: the persisted fields as a
// restore from an empty in-memory store leaves them (so nothing is written to
// a store of an earlier test), the others at the value a new FFAppState holds,
// nothing notified.
inline void resetAppState()
{
    FFAppState &s = FFAppState::instance();
    runSync(s.waitForWrites());
    runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
    const FFAppState fresh;
    s.crossTrainingSessionOnly = fresh.crossTrainingSessionOnly;
    s.syncCompleted = fresh.syncCompleted;
    s.shouldStopSync = fresh.shouldStopSync.load();
    s.emailError = fresh.emailError;
    s.mobileError = fresh.mobileError;
    s.tokenRefreshFailed = fresh.tokenRefreshFailed;
    s.syncInProgress = fresh.syncInProgress;
}
