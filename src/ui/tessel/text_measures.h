#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <array>
#include <cstddef>

// What a measure or a picture of a text is kept under: its font, the text,
// what else lays it out (a box, flags, margins: as numbers) and the screen's
// resolution, compared as values. Formatting them into one string cost more
// than the measure it saved.
struct TextKey
{
    using Layout = std::array<double, 10>;
    TextKey(QFont font, QString text, const Layout &layout = {}, QString styleSheet = {});

    QFont font;
    QString text;
    Layout layout;
    QString styleSheet;
    double dpi;

    bool operator==(const TextKey &) const = default;
};
size_t qHash(const TextKey &key, size_t seed = 0) noexcept;

// Text measures that every page build asks again for the same captions:
// each one is shaped once per font, text (and width), then answered from a
// table the whole process shares. They match QFontMetricsF on the screen's
// resolution; the table is forgotten when it grows large.
double textAdvance(const QFont &font, const QString &text);
// The bounds of `text` laid out within `width` with `flags`, as
// QFontMetricsF::boundingRect(QRectF(0, 0, width, 1e6), flags, text) gives them.
QRectF textBounds(const QFont &font, double width, int flags, const QString &text);
