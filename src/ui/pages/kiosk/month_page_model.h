#pragma once

#include "ui/pages/kiosk/grid_cell_data.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class VarnFooterModel;

// The month page's state: the months of birth offered at a location and the
// month chosen.
class MonthPageModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    VarnFooterModel *varnFooterModel = nullptr;

    // The twelve months; a month in which nobody who can check in now at the
    // location was born is disabled. No location offers every location.
    static QCoro::Task<QList<GridCellData>> readMonths(std::optional<qint64> locationId);
    // Keeps the chosen month in the app state for the day page.
    static void chooseMonth(qint64 monthNo);

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
