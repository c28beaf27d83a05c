#pragma once

#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The chooser's schools.
class SchoolSelectModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;

    // Absent until the first read has answered; empty after a failed one (printed).
    std::optional<QList<QrySchoolSelectRow>> rows;
    // The last read failed: the page says so, never an empty choice.
    bool readFailed = false;
    static QString readFailedText();

    // Reads the schools; true when this read answered and no later one overtook it.
    QCoro::Task<bool> reload();

private:
    int m_reads = 0;
};

// Makes a school the current one: id, name and logo address into the app
// state (and storage), one notification.
void chooseSchool(const QrySchoolSelectRow &row);
