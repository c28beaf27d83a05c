/*
 * Measures text with QFontMetricsF and keeps each result in a table shared by the whole process,
 * so the same caption is shaped only once. textAdvance and textBounds each build a TextKey, look
 * it up in a table of their own result type, and on a miss measure and store the result. A key
 * holds the font, the text, the width and flags packed into its layout numbers, and the primary
 * screen's resolution at the time the key is built. Each table is emptied when the font database
 * changes or when it has reached its limit.
 */
#include "ui/tessel/text_measures.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <utility>

namespace {
// Enough for every caption of the kiosk's pages many times over.
constexpr qsizetype kMostKept = 4096;

// The same font measures otherwise on a screen of another resolution.
double screenDpi()
{
    // Without a GUI application or a screen the resolution is 0, so keys built before a screen
    // exists never match keys built after it.
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->logicalDotsPerInchY() : 0;
}

// Width and flags fill the first two layout numbers and the other eight stay 0; flags go in as a
// double, so the key compares them as numbers.
TextKey keyOf(const QFont &font, const QString &text, double width, int flags)
{
    return TextKey(font, text, { width, double(flags) });
}

// Each Value type gets its own static table, so the double and QRectF results never share a key
// space.
template <typename Value> QHash<TextKey, Value> &table()
{
    static QHash<TextKey, Value> kept;
    // A font named alike is another font once the font database has changed.
    static const bool forgets = [] {
        // The connection is made once, on the first call for each Value type, and only if the
        // application already exists.
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { kept.clear(); });
        return true;
    }();
    (void)forgets;
    // The check runs before the caller looks up or inserts, so a table holds at most kMostKept
    // entries; at 4096 the next call empties it, and even a key it held is then measured again.
    if (kept.size() >= kMostKept)
        kept.clear();
    return kept;
}
} // namespace

TextKey::TextKey(QFont font, QString text, const Layout &layout, QString styleSheet)
    : font(std::move(font))
    , text(std::move(text))
    , layout(layout)
    , styleSheet(std::move(styleSheet))
    , dpi(screenDpi())
{
}

// Hashes the same fields that operator== compares, so keys that compare equal also hash alike.
size_t qHash(const TextKey &key, size_t seed) noexcept
{
    seed = qHashMulti(seed, key.font, key.text, key.styleSheet, key.dpi);
    return qHashRange(key.layout.begin(), key.layout.end(), seed);
}

double textAdvance(const QFont &font, const QString &text)
{
    QHash<TextKey, double> &kept = table<double>();
    // A width of -1 and flags of 0 only fill out the key; the advance does not depend on them.
    const TextKey key = keyOf(font, text, -1, 0);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    kept.insert(key, advance);
    return advance;
}

QRectF textBounds(const QFont &font, double width, int flags, const QString &text)
{
    QHash<TextKey, QRectF> &kept = table<QRectF>();
    const TextKey key = keyOf(font, text, width, flags);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    // The 1e6 height keeps the box from limiting the height, so only the width wraps the text.
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    kept.insert(key, bounds);
    return bounds;
}
