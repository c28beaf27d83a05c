/*
 * Reads the day page's cells from the database and keeps the chosen day in the app state.
 */
#include "ui/pages/kiosk/day_page_model.h"

#include "core/app_state.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"

namespace {
QCoro::Task<QList<GridCellData>> fetchDays(qint64 clientId, qint64 locationId, qint64 month)
{
    QCoro::Task<QList<QryDayPageRow>> query = SQLiteManager::instance().qryDayPage(clientId, locationId, month);
    const QList<QryDayPageRow> rows = co_await query;
    QList<GridCellData> cells;
    for (const QryDayPageRow &r : rows)
        cells.append(GridCellData { QString::number(r.day()), r.isEnabled() != 0, r.day() });
    co_return cells;
}
}

QCoro::Task<QList<GridCellData>> DayPageModel::readDays(std::optional<qint64> locationId)
{
    const FFAppState &state = FFAppState::instance();
    // No location asks for location 0; client and month are read from the app state when called.
    return fetchDays(state.clientId(), locationId.value_or(0), state.month());
}

void DayPageModel::chooseDay(qint64 day)
{
    FFAppState::instance().setDay(int(day));
}
