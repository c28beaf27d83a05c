/*
 * Draws a link as a button. The constructor fixes the underlined font and primary colour in the
 * widget's own font and palette, and sizeHint measures with them while paintEvent draws with them.
 */
#include "ui/tessel/tessel_link.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
// Room beside the words for the keyboard's mark, drawn at the link's edge.
constexpr int kMarkRoom = 4;
}

TesselLink::TesselLink(const QString &text, const TextStyle &style, QWidget *parent)
    : QAbstractButton(parent)
{
    // Copied so that forcing the underline leaves the caller's style unchanged.
    TextStyle s = style;
    s.underline = true;
    setFont(s.font());
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, TesselTheme::of(parent).primary());
    setPalette(pal);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kTouchHeight);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize TesselLink::sizeHint() const
{
    const QFontMetrics fm(font());
    // Text advance plus kMarkRoom on each side, and at least kTouchHeight high: text 60 wide gives
    // a width of 68.
    return QSize(fm.horizontalAdvance(text()) + 2 * kMarkRoom, std::max(kTouchHeight, fm.height()));
}

QSize TesselLink::minimumSizeHint() const
{
    // Equal to sizeHint so a layout never squeezes the words below their full width.
    return sizeHint();
}

void TesselLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    // Drawn as written: a link's text is never markup.
    p.drawText(
        rect().adjusted(kMarkRoom, 0, -kMarkRoom, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
