#pragma once

#include "db/rows/admin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class IconBarModel;
class QWidget;

// The appointment list's state: the day's appointments as last read.
class AppointmentListModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;
    QList<QryAppointmentListRow> appointments;
    std::optional<QList<QryAppointmentListRow>> loadResult;
    // The last read failed: the list is empty because nothing could be read,
    // which the page says instead of "no appointments".
    bool readFailed = false;
    static inline const QString kReadFailed = QStringLiteral("The appointments could not be read.");

    // The day's appointments of the current school (0: every school). A
    // failure leaves the list empty, sets readFailed and is reported on `context`.
    QCoro::Task<void> load(QDate date, QWidget *context);

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
