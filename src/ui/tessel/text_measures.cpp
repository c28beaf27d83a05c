#include "ui/tessel/text_measures.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace {
// Enough for every caption of the kiosk's pages many times over.
constexpr qsizetype kMostKept = 4096;

QString keyOf(const QFont &font, const QString &text, double width, int flags)
{
    // The same font measures otherwise on a screen of another resolution.
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return font.key() + QLatin1Char('|') + QString::number(dpi) + QLatin1Char('|') + QString::number(width)
        + QLatin1Char('|') + QString::number(flags) + QLatin1Char('|') + text;
}

template <typename Value> QHash<QString, Value> &table()
{
    static QHash<QString, Value> kept;
    // A font named alike is another font once the font database has changed.
    static const bool forgets = [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { kept.clear(); });
        return true;
    }();
    (void)forgets;
    if (kept.size() >= kMostKept)
        kept.clear();
    return kept;
}
} // namespace

double textAdvance(const QFont &font, const QString &text)
{
    QHash<QString, double> &kept = table<double>();
    const QString key = keyOf(font, text, -1, 0);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    kept.insert(key, advance);
    return advance;
}

QRectF textBounds(const QFont &font, double width, int flags, const QString &text)
{
    QHash<QString, QRectF> &kept = table<QRectF>();
    const QString key = keyOf(font, text, width, flags);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    kept.insert(key, bounds);
    return bounds;
}
