/*
 * Sets a run's failure flag and logs only its first failure's reason.
 */
#include "sync/sync_run.h"

#include "sync/sync_logging.h"

#include <QDebug>

void SyncRun::markFailure(const QString &what)
{
    if (!m_failed)
        qCDebug(lcSync).noquote()
            << QStringLiteral("Sync run incomplete (%1); the sync log keeps its previous time").arg(what);
    m_failed = true;
}
