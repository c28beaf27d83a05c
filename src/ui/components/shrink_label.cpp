/*
 * Makes a label's font shrink until its text fits. refit, run at construction, on new text or
 * style and on each resize, asks fitSize for the largest size, caching the answer by width, text,
 * style and text scale, and useSize applies it as a font and palette. Size hints and heights per
 * width are remembered for the current text, format and wrapping and dropped when the font, style
 * or margins change. A single plain line that overflows even at the least size is painted elided
 * at its end.
 */
#include "ui/components/shrink_label.h"

#include "ui/tessel/text_measures.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QTextDocumentFragment>
#include <cmath>

ShrinkLabel::ShrinkLabel(const QString &text, TextStyle style, double minSize, int maxLines, QWidget *parent)
    : MeasuredLabel(text, parent)
    , m_style(std::move(style))
    , m_minSize(minSize)
    , m_maxLines(qMax(1, maxLines))
    , m_fitted(m_style.fontSize)
{
    setWordWrap(m_maxLines > 1);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refit();
}

void ShrinkLabel::useSize(double size)
{
    m_fitted = size;
    TextStyle s = m_style;
    s.fontSize = size;
    // A font and a palette rather than a style sheet: nothing to parse, and
    // no polish of the label at each size it takes. Only what changed is set:
    // each change lays the parent out again.
    const QFont font = s.font();
    if (font != this->font())
        setFont(font);
    QPalette colours = palette();
    if (s.color && colours.color(QPalette::WindowText) != *s.color) {
        colours.setColor(QPalette::WindowText, *s.color);
        setPalette(colours);
    }
}

void ShrinkLabel::setShrinkText(const QString &text)
{
    setText(text);
    refit();
}

void ShrinkLabel::setStyle(TextStyle style)
{
    m_style = std::move(style);
    refit();
}

double ShrinkLabel::fitSize(int width) const
{
    // No width to fit yet: the style's own size.
    if (width <= 0)
        return m_style.fontSize;
    // Rich text is measured by its plain text.
    const QString plain = textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(text()).toPlainText() : text();
    // The least size is never measured: with 24 down to 12, sizes 24 to 13 are tried and 12 is
    // returned when none fits, whether or not it fits.
    for (double size = m_style.fontSize; size > m_minSize; size -= 1) {
        TextStyle s = m_style;
        s.fontSize = size;
        const QFont font = s.font();
        if (m_maxLines == 1) {
            if (textAdvance(font, plain) <= width)
                return size;
            continue;
        }
        const QRectF r = textBounds(font, width, Qt::AlignCenter | Qt::TextWordWrap, plain);
        // Wrapped text fits when its height is within maxLines line spacings, with half a pixel to
        // spare: at a spacing of 30 and two lines, up to 60.5.
        if (r.height() <= QFontMetricsF(font).lineSpacing() * m_maxLines + 0.5 && r.width() <= width)
            return size;
    }
    return m_minSize;
}

void ShrinkLabel::forgetMeasures() const
{
    m_sizeHint.reset();
    m_minimumSizeHint.reset();
    m_heights.clear();
}

void ShrinkLabel::measuresForNow() const
{
    // Nothing that the remembered measures depend on has changed.
    if (text() == m_measuredText && int(textFormat()) == m_measuredFormat && wordWrap() == m_measuredWrap)
        return;
    m_measuredText = text();
    m_measuredFormat = int(textFormat());
    m_measuredWrap = wordWrap();
    forgetMeasures();
}

QSize ShrinkLabel::sizeHint() const
{
    measuresForNow();
    if (!m_sizeHint)
        m_sizeHint = MeasuredLabel::sizeHint();
    return *m_sizeHint;
}

QSize ShrinkLabel::minimumSizeHint() const
{
    measuresForNow();
    // A minimum width of 0 lets a layout narrow the label as far as it likes; the text shrinks or
    // is elided instead.
    if (!m_minimumSizeHint)
        m_minimumSizeHint = QSize(0, MeasuredLabel::minimumSizeHint().height());
    return *m_minimumSizeHint;
}

int ShrinkLabel::heightForWidth(int width) const
{
    measuresForNow();
    // Each width is laid out once until the measures are forgotten.
    const auto known = m_heights.constFind(width);
    if (known != m_heights.cend())
        return *known;
    const int height = MeasuredLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

void ShrinkLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        forgetMeasures();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void ShrinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The new width makes refit measure again, or reuse its fit when the key is unchanged.
    refit();
}

void ShrinkLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect();
    const bool plain = textFormat() != Qt::RichText;
    // Only one unwrapped plain line wider than the room is drawn by hand, elided on the right;
    // everything else draws as usual.
    if (m_maxLines > 1 || !plain || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        MeasuredLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

void ShrinkLabel::refit()
{
    // Until a layout (or a caller) has given it its width, the style's own
    // size: measuring at a width it will never have is work thrown away.
    if (!testAttribute(Qt::WA_Resized)) {
        useSize(m_style.fontSize);
        return;
    }
    // The same text in the same style at the same width fits as before.
    const FitKey key { width(), text(), m_style, TesselTheme::textScale() };
    // Recomputed only when the key differs; useSize is called either way and sets only what
    // changed.
    if (!m_lastFit || m_lastFit->first != key)
        m_lastFit = std::make_pair(key, fitSize(key.width));
    useSize(m_lastFit->second);
}
