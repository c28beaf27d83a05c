#include "sync/imports_seam.h"

// Seam: the imports and the clean-up of old rows replace these bodies.

QCoro::Task<void> runImports(SyncRun &run)
{
    Q_UNUSED(run);
    co_return;
}

QCoro::Task<void> cleanDatabase()
{
    co_return;
}
