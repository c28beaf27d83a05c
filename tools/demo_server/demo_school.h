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
// `now` (local time); the barcodes to print are of students whom a scan at
// the kiosk of the school it opens with checks in at once.
DemoSchool makeDemoSchool(const QDateTime &now, int people = 300);
