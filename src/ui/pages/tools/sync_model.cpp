/*
 * Holds the sync page's state and actions. initState creates the status banner's model and dispose
 * releases it. readSyncLog refreshes syncDate and the read-failure flag. open, dataSync and
 * fullSync each end with readSyncLogInto, which files the rows into one of three fields. The
 * paragraph builders are static and draw only on the values they are given, so the widget passes
 * the model's syncDate and flag to them.
 */
#include "ui/pages/tools/sync_model.h"

#include "db/sqlite_manager.h"
#include "sync/sync_service.h"
#include "ui/components/read_failure.h"
#include "ui/components/sync_status_banner_widget.h"

#include <QPointer>

void SyncModel::initState(QObject *)
{
    // The banner model is parented to this model, and dispose releases it through disposeModel.
    syncStatusBannerModel = new SyncStatusBannerModel(this);
    syncStatusBannerModel->init(nullptr);
}

void SyncModel::dispose()
{
    if (syncStatusBannerModel)
        syncStatusBannerModel->disposeModel();
}

namespace {
// Three cases. If the read failed, the failure phrase is used whatever the date holds. A nullopt
// or empty date gives "never". Any other string is shown exactly as stored.
QString shownTime(const std::optional<QString> &syncDate, bool readFailed)
{
    // A time that could not be read is no sync that never happened.
    if (readFailed)
        return QStringLiteral("the last sync, whose time could not be read");
    return syncDate && !syncDate->isEmpty() ? *syncDate : QStringLiteral("never");
}
const QString kCounts = QStringLiteral("table counts");
const QString kNote = QStringLiteral(
    "Please note that this may take longer, depending on your connection speed and the amount of information being "
    "updated.");
}

QString SyncModel::paragraphText(const std::optional<QString> &syncDate, bool readFailed)
{
    return QStringLiteral("Click the Data Sync button to update any data that has changed since ")
        + shownTime(syncDate, readFailed)
        + QStringLiteral(".\n\nClick the Full Sync button only when advised by the VARN Support team.\n") + kNote;
}

// The time and the note are HTML-escaped because the label renders rich text. A stored date
// holding "<" or "&" would otherwise be read as markup.
QString SyncModel::paragraphHtml(const std::optional<QString> &syncDate, bool readFailed)
{
    return QStringLiteral("Click the <b>Data Sync </b>button to update any data that has changed since ")
        + shownTime(syncDate, readFailed).toHtmlEscaped()
        + QStringLiteral(".<br><br>Click the <b>Full Sync </b>button only when advised by the VARN Support team.<br>")
        + kNote.toHtmlEscaped();
}

QCoro::Task<std::optional<QList<GetSyncLogRow>>> SyncModel::readSyncLog()
{
    // The model may be destroyed while the read is awaited. The guard keeps the member writes from
    // touching it then, but the rows are still returned.
    QPointer<SyncModel> self(this);
    try {
        QCoro::Task<QList<GetSyncLogRow>> read = SQLiteManager::instance().getSyncLog(3);
        QList<GetSyncLogRow> rows = co_await read;
        if (self) {
            // No rows means nullopt, and the paragraph then says "never". Otherwise the first
            // row's date is used.
            syncDate = rows.isEmpty() ? std::nullopt : rows.first().syncDate();
            syncLogReadFailed = false;
        }
        co_return rows;
    } catch (const std::exception &e) {
        // The page says the time could not be read, never "never".
        noteReadFailure(QStringLiteral("time of the last sync"), e);
        // syncDate keeps its old value here. The flag alone makes shownTime print the failure
        // phrase.
        if (self)
            syncLogReadFailed = true;
    }
    co_return std::nullopt;
}

// The pointer to member chooses which of the three row fields receives the result. A failed read
// stores nullopt there.
QCoro::Task<void> SyncModel::readSyncLogInto(SyncLogRows SyncModel::*into)
{
    QPointer<SyncModel> self(this);
    QCoro::Task<SyncLogRows> read = readSyncLog();
    SyncLogRows rows = co_await read;
    if (self)
        this->*into = rows;
}

QCoro::Task<void> SyncModel::open()
{
    return readSyncLogInto(&SyncModel::syncLogOnOpen);
}

QCoro::Task<void> SyncModel::dataSync()
{
    QPointer<SyncModel> self(this);
    QCoro::Task<void> synced = backgroundSync(3);
    co_await synced;
    // The sync may outlive the model, so the log is read again only if the model still exists.
    if (!self)
        co_return;
    QCoro::Task<void> read = readSyncLogInto(&SyncModel::syncLogAfterDataSync);
    co_await read;
}

QCoro::Task<void> SyncModel::fullSync()
{
    QPointer<SyncModel> self(this);
    // A run of track 3 or 4 still going would log its time after the clearing
    // below and the full sync would only fetch changes: let it end first.
    if (SyncSingleton::instance().running()) {
        QCoro::Task<void> idle = syncIdle();
        co_await idle;
    }
    // addSyncLog is called with nullopt for tracks 3 and 4. Both are awaited before the sync
    // starts, so that sync finds no stored time to fetch changes from.
    QCoro::Task<void> clear3 = SQLiteManager::instance().addSyncLog(std::nullopt, 3);
    QCoro::Task<void> clear4 = SQLiteManager::instance().addSyncLog(std::nullopt, 4);
    co_await clear3;
    co_await clear4;
    QCoro::Task<void> synced = backgroundSync(3);
    co_await synced;
    if (!self)
        co_return;
    QCoro::Task<void> read = readSyncLogInto(&SyncModel::syncLogAfterFullSync);
    co_await read;
}

// Read errors are caught here, noted under the same label that countsReadFailedText uses, and
// turned into nullopt. Callers never see the exception.
QCoro::Task<std::optional<QList<GetTableCountsRow>>> SyncModel::tableCounts()
{
    try {
        QCoro::Task<QList<GetTableCountsRow>> read = SQLiteManager::instance().getTableCounts();
        co_return co_await read;
    } catch (const std::exception &e) {
        noteReadFailure(kCounts, e);
    }
    co_return std::nullopt;
}

QString SyncModel::countsReadFailedText()
{
    return readFailedText(kCounts);
}
