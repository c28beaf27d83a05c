/*
 * Helpers shared by pages: they let only the router's top page navigate, turn route parameters
 * into text and back, and build the common parts of a page (styled labels, the themed background,
 * a scrolling body, rounded cover pictures, shadows, focus dropping). They keep no state of their
 * own; the focus filter is a child of its page and lives as long as it does.
 */
#include "ui/components/page_common.h"
#include "ui/tessel/measured_label.h"

#include "core/param_forms.h"
#include "ui/tessel/tessel_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

FFRouter *routerForOpenPage(const QWidget *page)
{
    if (!page)
        return nullptr;
    FFRouter *router = FFRouter::of(page);
    // A page under another, or one no longer current, gets null, so callers must check before
    // navigating.
    return router && router->currentPage() == page ? router : nullptr;
}

std::optional<QString> intParam(const std::optional<qint64> &value)
{
    // An absent value stays absent and is never serialised; a present one goes through
    // serializeParam as an Int.
    return value ? serializeParam(QVariant::fromValue(*value), ParamType::Int) : std::nullopt;
}

std::optional<QString> textParam(const std::optional<QString> &value)
{
    return value ? serializeParam(QVariant(*value), ParamType::String) : std::nullopt;
}

std::optional<QString> boolParam(bool value)
{
    return serializeParam(QVariant(value), ParamType::Bool);
}

std::optional<qint64> optionalInt(const QVariant &value)
{
    // A null or invalid variant is absent.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    // A value that does not convert to a number, such as the text "abc", is absent too, not 0.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Any valid, non-null variant gives its text form, even when that text is empty.
    return value.toString();
}

void keepRoomWhenHidden(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    // The layout keeps the widget's space while it is hidden, so its neighbours do not move when
    // it shows again.
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

QVBoxLayout *scrollingBody(QWidget *page, QVBoxLayout *pageLayout)
{
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("PageBody"));
    // Resizable, so the column widens with the viewport; with the horizontal bar off, the body
    // scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAutoFillBackground(false);
    // Neither the scroll area, its viewport nor the body fills a background, so the page's own
    // background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("PageBodyColumn"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    // Stretch 1 gives the scroll area the spare height of the page layout.
    pageLayout->addWidget(scroll, 1);
    return column;
}

QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new MeasuredLabel(text, parent);
    label->setFont(style.font());
    // Without a colour the label keeps the palette it inherits; only WindowText is set.
    if (style.color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, *style.color);
        label->setPalette(pal);
    }
    return label;
}

void paintPageBackground(QWidget *page)
{
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, TesselTheme::of(page).primaryBackground());
    page->setPalette(pal);
}

QImage roundedCover(const QImage &source, int side, double radius)
{
    // The result is always a side by side transparent square, so a null source gives an empty
    // square, not a null image.
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (source.isNull())
        return out;
    const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.setClipPath(clip);
    // The picture is scaled to fill the square and centred, so the overflow is cropped. For a
    // 200×100 source and side 50, it is scaled to 100×50 and drawn at x −25, y 0.
    p.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return out;
}

QPixmap roundedCover(const QPixmap &source, int side, double radius)
{
    // Goes through QImage so that the image overload does the drawing.
    return QPixmap::fromImage(roundedCover(source.toImage(), side, radius));
}

QPixmap kioskImage(const QString &name, int side, double radius)
{
    // Looks the name up under the resource prefix :/images/; an asset that loads is cropped and
    // rounded like any picture.
    const QPixmap asset(QStringLiteral(":/images/") + name);
    if (!asset.isNull())
        return roundedCover(asset, side, radius);
    // Stand-in: a person (placeholder) or a picture (error) glyph on grey.
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.fillPath(clip, QColor(0xFFD9D9D9));
    // Only the name's prefix chooses the glyph: any missing name that does not start with "error"
    // gets the person glyph.
    const bool error = name.startsWith(QLatin1String("error"));
    const TesselIcon glyph = error ? TesselIcon::regular(0xF03E, side * 0.5) : TesselIcon::solid(0xF007, side * 0.5);
    const QPixmap icon = glyph.pixmap(QColor(0xFF8A8A8A));
    p.drawPixmap((side - icon.width()) / 2, (side - icon.height()) / 2, icon);
    return out;
}

TextStyle ubuntuStyle(double size, int weight, std::optional<QColor> color)
{
    // Starts from the font service's style for the family and weight, then sets size, weight and
    // colour explicitly, so a nullopt colour replaces any colour the service gave.
    TextStyle s = TesselFonts::fontService(QStringLiteral("Ubuntu"), weight);
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = color;
    return s;
}

namespace {
class FocusDropper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // The cast holds because this filter is installed only by dropFocusOnTap, on a widget.
            auto *page = static_cast<QWidget *>(watched);
            if (QWidget *focused = page->focusWidget())
                focused->clearFocus();
        }
        // Returning false lets the press go on to the page as usual; the filter only clears focus
        // first.
        return false;
    }
};
}

void dropFocusOnTap(QWidget *page)
{
    // The filter is parented to the page and deleted with it; a second call would install a second
    // filter.
    page->installEventFilter(new FocusDropper(page));
}

void castShadow(QWidget *card, qreal blur, std::optional<QColor> colour)
{
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(blur);
    // The offset is fixed at 2 px downward; without a colour the effect keeps its default.
    shadow->setOffset(0, 2);
    if (colour)
        shadow->setColor(*colour);
    card->setGraphicsEffect(shadow);
}
