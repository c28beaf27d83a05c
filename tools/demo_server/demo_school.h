#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the demo server serves, and what it tells the person at the kiosk.
struct DemoSchool
{
    QJsonObject data; // path -> answer, as StandInServer::loadData takes it
    QString username;
    QString password;
    QString token;
    QString expires;
    QStringList barcodes; // "code: name" lines to print
};

// A generated school (the test data generator) with sessions of today around
// `now` (local time). The barcodes to print are those of five demo students
// of every school, whom a scan at any school's kiosk checks in at once, to the
// school's practice open all day on every day of the data, once a day.
DemoSchool makeDemoSchool(const QDateTime &now, int people = 300);
