/*
 * Keeps a kiosk staff page's location choice. initState makes the icon bar and no-data child
 * models, and locationsArrived sets up the selection and its controller. readTodayLocations notes
 * a failed read and turns it into an empty optional, so callers can tell a failure from an empty
 * list.
 */
#include "ui/components/kiosk_location_model.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/read_failure.h"

#include <exception>

void KioskLocationModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    noDataModel = new NoDataModel(this);
}

void KioskLocationModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

void KioskLocationModel::locationsArrived()
{
    // Both steps act only when nothing is set yet, so a later call keeps a chosen id and the same
    // controller.
    if (!selectedLocationId)
        selectedLocationId = 0;
    if (!locationController)
        locationController = new FormFieldController<qint64>(selectedLocationId, this);
}

QCoro::Task<QList<LocationOption>> fetchSessionLocations(qint64 clientId)
{
    const QString today = formatDate(std::nullopt, QStringLiteral("yyyy-MM-dd"), true);
    QCoro::Task<QList<GetSessionLocationsRow>> query = SQLiteManager::instance().getSessionLocations(clientId, today);
    const QList<GetSessionLocationsRow> rows = co_await query;
    QList<LocationOption> out;
    for (const GetSessionLocationsRow &r : rows)
        out.append(LocationOption { r.locationId(), r.locationName() });
    co_return out;
}

QCoro::Task<std::optional<QList<LocationOption>>> KioskLocationModel::readTodayLocations()
{
    // An exception from starting or awaiting the fetch is caught here and the result becomes
    // std::nullopt.
    try {
        QCoro::Task<QList<LocationOption>> fetched = fetchSessionLocations(FFAppState::instance().clientId());
        co_return co_await fetched;
    } catch (const std::exception &e) {
        noteReadFailure(QStringLiteral("locations"), e);
    }
    co_return std::nullopt;
}

QString KioskLocationModel::readFailedText()
{
    return ::readFailedText(QStringLiteral("locations"));
}
