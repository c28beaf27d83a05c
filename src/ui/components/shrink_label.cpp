#include "ui/components/shrink_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocumentFragment>
#include <cmath>

ShrinkLabel::ShrinkLabel(const QString &text, TextStyle style, double minSize, int maxLines, QWidget *parent)
    : QLabel(text, parent)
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

void ShrinkLabel::setShrinkText(const QString &text)
{
    setText(text);
    refit();
}

void ShrinkLabel::setStyle(TextStyle style)
{
    m_style = std::move(style);
    m_fitted = -1;
    refit();
}

double ShrinkLabel::fitSize(int width) const
{
    if (width <= 0)
        return m_style.fontSize;
    const QString plain = textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(text()).toPlainText() : text();
    for (double size = m_style.fontSize; size > m_minSize; size -= 1) {
        TextStyle s = m_style;
        s.fontSize = size;
        const QFontMetricsF fm(s.font());
        const QRectF r = fm.boundingRect(
            QRectF(0, 0, width, 1e6), Qt::AlignCenter | (m_maxLines > 1 ? Qt::TextWordWrap : 0), plain);
        const bool fits = m_maxLines > 1 ? r.height() <= fm.lineSpacing() * m_maxLines + 0.5 && r.width() <= width
                                         : fm.horizontalAdvance(plain) <= width;
        if (fits)
            return size;
    }
    return m_minSize;
}

QSize ShrinkLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

int ShrinkLabel::heightForWidth(int width) const
{
    return QLabel::heightForWidth(width);
}

void ShrinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ShrinkLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect();
    const bool plain = textFormat() != Qt::RichText;
    if (m_maxLines > 1 || !plain || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

void ShrinkLabel::refit()
{
    const double size = fitSize(width());
    if (size == m_fitted && !styleSheet().isEmpty())
        return;
    m_fitted = size;
    TextStyle s = m_style;
    s.fontSize = size;
    setStyleSheet(s.styleSheet());
}
