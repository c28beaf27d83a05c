#pragma once

#include "db/queries/sync_log_queries.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class SyncStatusBannerModel;

namespace SyncTexts {
inline const QString kWarningTitle = QStringLiteral("Warning");
inline const QString kWarning = QStringLiteral(
    "A full sync fetches all data and may take considerable time. Please only proceed if advised by support.");
}

// State and actions of the sync settings page.
class SyncModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // The time of the last completed run of track 3 or 4, as stored.
    std::optional<QString> syncDate;
    // The last read of that time failed: the page says so, never "never".
    bool syncLogReadFailed = false;
    using SyncLogRows = std::optional<QList<GetSyncLogRow>>;
    SyncLogRows syncLogOnOpen;
    SyncLogRows syncLogAfterDataSync;
    SyncLogRows syncLogAfterFullSync;
    SyncStatusBannerModel *syncStatusBannerModel = nullptr;
    std::optional<bool> showTables = false;

    // The explanatory paragraph, plain (the page sets the button names in bold).
    static QString paragraphText(const std::optional<QString> &syncDate, bool readFailed = false);
    // The same as rich text.
    static QString paragraphHtml(const std::optional<QString> &syncDate, bool readFailed = false);

    // Reads the shown time.
    QCoro::Task<void> open();
    // "Data Sync": a track-3 sync, then the time again.
    QCoro::Task<void> dataSync();
    // "Full Sync" once confirmed: forgets the times of tracks 3 and 4, runs a
    // track-3 sync (which then downloads everything), then the time again.
    QCoro::Task<void> fullSync();
    // The row count of each table; nullopt after a failed read (printed).
    static QCoro::Task<std::optional<QList<GetTableCountsRow>>> tableCounts();
    // What the page shows in their place then.
    static QString countsReadFailedText();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    QCoro::Task<SyncLogRows> readSyncLog();
    // Reads the shown time again; its rows go to `into`.
    QCoro::Task<void> readSyncLogInto(SyncLogRows SyncModel::*into);
};
