#include "ui/tessel/measured_label.h"

#include "ui/tessel/text_measures.h"

#include <QCache>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Enough for every caption of the kiosk's pages many times over.
constexpr qsizetype kMostMeasures = 4096;
// Pictures of texts drawn more than once, by their size in KiB.
constexpr int kMostPictureKiB = 4096;

QHash<TextKey, QSize> &measures();
QCache<TextKey, QPixmap> &pictures();
QSet<TextKey> &drawnOnce();

// A font named alike is another font once the font database has changed
// (a family added): what was measured and drawn before is forgotten.
void forgetOnFontChanges()
{
    static const bool connected = [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
                measures().clear();
                pictures().clear();
                drawnOnce().clear();
            });
        return true;
    }();
    (void)connected;
}

QHash<TextKey, QSize> &measures()
{
    static QHash<TextKey, QSize> kept;
    if (kept.size() >= kMostMeasures)
        kept.clear();
    return kept;
}

QSize keptMeasure(const TextKey &key, const std::function<QSize()> &measure)
{
    forgetOnFontChanges();
    QHash<TextKey, QSize> &kept = measures();
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    const QSize size = measure();
    kept.insert(key, size);
    return size;
}

// A text is drawn into a picture the second time it is drawn alike: a name
// shown once is drawn as QLabel draws it, at no cost of its own.
QCache<TextKey, QPixmap> &pictures()
{
    static QCache<TextKey, QPixmap> kept(kMostPictureKiB);
    return kept;
}

QSet<TextKey> &drawnOnce()
{
    static QSet<TextKey> seen;
    if (seen.size() >= kMostMeasures)
        seen.clear();
    return seen;
}

} // namespace

MeasuredLabel::MeasuredLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

bool MeasuredLabel::simplePlainText() const
{
    ensurePolished();
    if (!pixmap().isNull() || !picture().isNull() || movie() || frameWidth() != 0 || margin() != 0 || indent() > 0
        || buddy())
        return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        return false;
    // Text that runs right to left is laid out by QLabel's own rules.
    if (text().isRightToLeft())
        return false;
    const Qt::TextFormat format = textFormat();
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
}

TextKey MeasuredLabel::measureKey(Measure measure, int width) const
{
    // A style sheet sets the font and the margins when the label is polished.
    ensurePolished();
    const QMargins m = contentsMargins();
    return TextKey(font(), text(),
        { double(measure), double(int(alignment())), double(wordWrap()), double(m.left()), double(m.top()),
            double(m.right()), double(m.bottom()), double(width), double(maximumWidth()) },
        styleSheet());
}

QSize MeasuredLabel::sizeHint() const
{
    if (!simplePlainText())
        return QLabel::sizeHint();
    return keptMeasure(measureKey(Measure::size, -1), [this] { return QLabel::sizeHint(); });
}

QSize MeasuredLabel::minimumSizeHint() const
{
    if (!simplePlainText())
        return QLabel::minimumSizeHint();
    return keptMeasure(measureKey(Measure::least, -1), [this] { return QLabel::minimumSizeHint(); });
}

int MeasuredLabel::heightForWidth(int width) const
{
    if (!simplePlainText())
        return QLabel::heightForWidth(width);
    return keptMeasure(measureKey(Measure::height, width), [this, width] {
        return QSize(0, QLabel::heightForWidth(width));
    }).height();
}

void MeasuredLabel::paintEvent(QPaintEvent *event)
{
    if (!simplePlainText() || !isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, alignment())) | (wordWrap() ? Qt::TextWordWrap : 0)
        | Qt::TextForceLeftToRight;
    QPainter p(this);
    drawKeptText(p, contentsRect(), flags, text(), font(), palette().color(foregroundRole()), devicePixelRatioF());
}

void drawKeptText(QPainter &painter, const QRectF &box, int flags, const QString &text, const QFont &font,
    const QColor &colour, qreal pixelRatio)
{
    // Drawn at a whole pixel, with the box's fraction of one inside the picture.
    const QPointF whole(std::floor(box.left()), std::floor(box.top()));
    const QPointF within = box.topLeft() - whole;
    const TextKey key(font, text,
        { box.width(), box.height(), within.x(), within.y(), pixelRatio, double(flags), double(colour.rgba()) });
    forgetOnFontChanges();
    if (const QPixmap *kept = pictures().object(key)) {
        painter.drawPixmap(whole, *kept);
        return;
    }
    if (!drawnOnce().contains(key)) {
        drawnOnce().insert(key);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(box, flags, text);
        painter.restore();
        return;
    }
    const QSizeF room = QSizeF(std::ceil(within.x() + box.width()), std::ceil(within.y() + box.height()));
    QPixmap picture((room * pixelRatio).toSize());
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    {
        QPainter into(&picture);
        into.setRenderHints(painter.renderHints());
        into.setFont(font);
        into.setPen(colour);
        into.drawText(QRectF(within, box.size()), flags, text);
    }
    painter.drawPixmap(whole, picture);
    pictures().insert(key, new QPixmap(picture), std::max(1, picture.width() * picture.height() * picture.depth() / 8 / 1024));
}
