#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

// Text measures that every page build asks again for the same captions:
// each one is shaped once per font, text (and width), then answered from a
// table the whole process shares. They match QFontMetricsF on the screen's
// resolution; the table is forgotten when it grows large.
double textAdvance(const QFont &font, const QString &text);
// The bounds of `text` laid out within `width` with `flags`, as
// QFontMetricsF::boundingRect(QRectF(0, 0, width, 1e6), flags, text) gives them.
QRectF textBounds(const QFont &font, double width, int flags, const QString &text);
