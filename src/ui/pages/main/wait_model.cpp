/*
 * Backs the first-download page. open uses the table counts to decide whether the device already
 * holds data, and download runs the first sync and makes the first school current. Both check a
 * guarded pointer after each wait, because the model can be deleted while storage or a sync is
 * awaited. download also asks the page's alive callback after each wait.
 */
#include "ui/pages/main/wait_model.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "db/sqlite_manager.h"
#include "sync/sync_service.h"
#include "ui/components/read_failure.h"

#include <QPointer>

QCoro::Task<void> WaitModel::open()
{
    QPointer<WaitModel> self(this);
    try {
        auto countsTask = SQLiteManager::instance().getTableCounts();
        QList<GetTableCountsRow> counts = co_await countsTask;
        if (!self)
            co_return;
        tableCounts = counts;
        bool holdsData = false;
        for (const GetTableCountsRow &row : counts)
            holdsData = holdsData || row.value(QStringLiteral("RecordCount")).toLongLong() > 0;
        if (holdsData) {
            // With data present, a track-2 sync starts without being awaited, and the download
            // size is not read.
            fireAndForget(backgroundSync(2), QStringLiteral("backgroundSync(2)"));
            co_return;
        }
        auto sizeTask = SQLiteManager::instance().getAppSetting(10000, QStringLiteral("DownloadSize"));
        QList<GetAppSettingRow> rows = co_await sizeTask;
        if (!self)
            co_return;
        downloadSizeRows = rows;
        // With no setting row, or a null or empty value, the default size text stays.
        const QString size = rows.isEmpty() ? QString() : rows.first().settingValue().value_or(QString());
        if (!size.isEmpty())
            downloadSizeText = size;
    } catch (const std::exception &e) {
        // Not known to be a new device: the page says what it could not read.
        const QString text = noteReadFailure(QStringLiteral("data on this device"), e);
        if (self)
            errorText = text;
    }
}

QCoro::Task<WaitModel::ProceedResult> WaitModel::download(std::function<bool()> alive)
{
    QPointer<WaitModel> self(this);
    const auto gone = [&] { return !self || !alive(); };

    // No time is passed for track 3, which clears its last sync time before the sync runs.
    auto cleared = SQLiteManager::instance().addSyncLog(std::nullopt, 3);
    co_await cleared;
    if (gone())
        co_return ProceedResult::Gone;
    auto synced = backgroundSync(3);
    co_await synced;
    if (gone())
        co_return ProceedResult::Gone;
    auto schoolsTask = SQLiteManager::instance().qrySchoolSelect();
    QList<QrySchoolSelectRow> schools = co_await schoolsTask;
    if (gone())
        co_return ProceedResult::Gone;
    schoolRows = schools;
    // An empty download stops here so the page can stay and say why, since Home needs a current
    // school.
    if (schools.isEmpty())
        co_return ProceedResult::NoSchool;

    const QrySchoolSelectRow &first = schools.first();
    FFAppState &state = FFAppState::instance();
    state.setClientId(int(first.clientId()));
    state.setClientName(first.clientName());
    state.setCompanyLogo(emptyIfNull(first.companyLogoUrl()));
    state.update();
    co_return ProceedResult::Home;
}
