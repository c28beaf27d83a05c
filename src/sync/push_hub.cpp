#include "sync/sync_service.h"

// Seam: the push hub replaces these bodies.
QCoro::Task<void> setupDataUpdate()
{
    co_return;
}

QCoro::Task<void> setupSignalr()
{
    co_return;
}
