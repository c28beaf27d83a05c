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

// A small school with sessions of today around `now` (local time). The one
// place to swap in a larger generator.
DemoSchool makeDemoSchool(const QDateTime &now);
