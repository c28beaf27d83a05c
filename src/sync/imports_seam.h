#pragma once

#include "sync/sync_run.h"

#include <QCoroTask>

// The download half of a run of track 2 or higher, in the runner's fixed
// order (agreements ... tags). Each import returns normally when its request
// fails, after raising run.markFailure(); it throws only on an unexpected
// error. An import stops early without writing when shouldStopSync is set or
// run.isCancelled().
QCoro::Task<void> runImports(SyncRun &run);

// Deletes the rows that fell out of the data window. Started by the runner
// after the sync-log row, not awaited by it; log-out waits for it.
QCoro::Task<void> cleanDatabase();
