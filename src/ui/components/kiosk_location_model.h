#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class IconBarModel;
class NoDataModel;

// One entry of the location drop-down.
struct LocationOption
{
    qint64 locationId = 0;
    QString locationName;
    bool operator==(const LocationOption &) const = default;
};

// The school's locations with a session on today's local date, after the
// all-locations entry 0.
QCoro::Task<QList<LocationOption>> fetchSessionLocations(qint64 clientId);

// The model of a kiosk staff page that offers the location drop-down.
class KioskLocationModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    IconBarModel *iconBarModel = nullptr;
    // Absent until the locations first arrive, then 0 until one is chosen.
    std::optional<qint64> selectedLocationId;
    FormFieldController<qint64> *locationController = nullptr;
    NoDataModel *noDataModel = nullptr;

    // The first build with locations: 0 unless chosen, and the controller.
    void locationsArrived();
    // Today's locations of the signed-in school; none when the read failed
    // (printed).
    static QCoro::Task<std::optional<QList<LocationOption>>> readTodayLocations();
    // What a page says when that read failed.
    static QString readFailedText();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
