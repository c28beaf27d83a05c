#pragma once

#include "db/rows/admin_rows.h"
#include "ui/components/kiosk_location_model.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class IconBarModel;

// The session picker's state: the shown sessions of one date and location.
class SessionSelectModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;
    QList<QrySessionSelectRow> sessions;
    std::optional<QDateTime> queryDate;
    std::optional<QDate> pickedDate;
    std::optional<qint64> locationChoice;
    FormFieldController<qint64> *locationController = nullptr;

    // queryDate as "yyyy-MM-dd" (empty while unset).
    QString queryDateText() const;
    // pickedDate, else now.
    QDateTime pickedOrNow() const;

    // The last read of the sessions failed: the page says so, never that
    // there are none.
    bool readFailed = false;
    static QString readFailedText();

    // The sessions of the school at queryDate and locationChoice; a failed
    // read shows none and sets readFailed (printed).
    QCoro::Task<void> readSessions();
    // The school's locations with a session at queryDate; the first answer
    // sets the choice (0 unless chosen) and its controller. None when the
    // read failed (printed) or a later read overtook this one.
    QCoro::Task<std::optional<QList<LocationOption>>> readLocations();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    int m_locationGeneration = 0;
};

// The "AdminAttendance" parameters of a session row, as the register reads them.
FFQueryParams sessionRegisterParams(const QrySessionSelectRow &row, const QDateTime &queryDate);
// A card's counts line: "Registered r, Attended a, Booked b", cut at 39 characters.
QString sessionCountsText(const QrySessionSelectRow &row);
