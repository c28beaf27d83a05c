#include "sync/sync_service.h"

#include <QDebug>

// Seam: the sync runner and the push hub replace these bodies.
QCoro::Task<void> backgroundSync(int track)
{
    qInfo().noquote() << QStringLiteral("backgroundSync(%1): no sync runner in this build").arg(track);
    co_return;
}

QCoro::Task<void> setupDataUpdate()
{
    co_return;
}

QCoro::Task<void> setupSignalr()
{
    co_return;
}
