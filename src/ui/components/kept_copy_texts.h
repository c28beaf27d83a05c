#pragma once

#include <QFileInfo>
#include <QString>

// What a page says after the data guard ran: one sentence, the same on every
// path that empties, drops or moves the device's data.
namespace KeptCopyTexts {
// Rows waiting for upload were kept in a copy before the data went.
inline QString kept(const QString &copyPath)
{
    return QStringLiteral("Records not yet sent were kept in a copy of this device's data: %1")
        .arg(QFileInfo(copyPath).fileName());
}
// A file that could not be used was moved aside whole.
inline QString movedAside(const QString &keptPath)
{
    return QStringLiteral("The damaged file was kept aside, unchanged, as %1").arg(QFileInfo(keptPath).fileName());
}
// The copy failed, so the step was not taken.
inline const QString kNotKept
    = QStringLiteral("Records not yet sent could not be kept in a copy, so nothing has been deleted.");
}
