#pragma once

#include "ui/pages/kiosk/grid_cell_data.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <optional>

// The day page's state: the days of the chosen month offered at a location
// and the day chosen.
class DayPageModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // The days of the app state's month; a day on which nobody who can check
    // in now at the location was born is disabled.
    static QCoro::Task<QList<GridCellData>> readDays(std::optional<qint64> locationId);
    // Keeps the chosen day in the app state for the profile list.
    static void chooseDay(qint64 day);
};
