#pragma once

#include <QFile>
#include <QIODevice>
#include <QLatin1Char>
#include <QString>

// The machine's load over 1, 5 and 15 minutes, as uptime gives it; "?" where
// the system does not say.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}
