/*
 * Reads a client's months of birth at a location from the check-in query and turns each row into a
 * grid cell. The chosen month is stored in the app state.
 */
#include "ui/pages/kiosk/month_page_model.h"

#include "core/app_state.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/varn_footer_widget.h"

namespace {
QCoro::Task<QList<GridCellData>> fetchMonths(qint64 clientId, qint64 locationId)
{
    QCoro::Task<QList<QryMonthPageRow>> query = SQLiteManager::instance().qryMonthPage(clientId, locationId);
    const QList<QryMonthPageRow> rows = co_await query;
    QList<GridCellData> cells;
    for (const QryMonthPageRow &r : rows)
        cells.append(GridCellData { r.monthName(), r.isDisabled() != 1, r.monthNo() });
    co_return cells;
}
}

void MonthPageModel::initState(QObject *)
{
    varnFooterModel = new VarnFooterModel(this);
}

void MonthPageModel::dispose()
{
    if (varnFooterModel)
        varnFooterModel->disposeModel();
}

QCoro::Task<QList<GridCellData>> MonthPageModel::readMonths(std::optional<qint64> locationId)
{
    // An absent location is passed as 0.
    return fetchMonths(FFAppState::instance().clientId(), locationId.value_or(0));
}

void MonthPageModel::chooseMonth(qint64 monthNo)
{
    FFAppState::instance().setMonth(int(monthNo));
}
