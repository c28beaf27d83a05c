#pragma once

#include <QString>
#include <QtGlobal>

// One cell of a birth-date grid as the query gives it.
struct GridCellData
{
    QString label;
    bool enabled = false;
    qint64 value = 0;
};
