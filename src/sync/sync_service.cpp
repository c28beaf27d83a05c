#include "sync/sync_service.h"

#include <QDebug>

// Seam: the sync runner replaces this body.
QCoro::Task<void> backgroundSync(int track)
{
    qInfo().noquote() << QStringLiteral("backgroundSync(%1): no sync runner in this build").arg(track);
    co_return;
}
