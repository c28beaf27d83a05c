/*
 * Implements a wrapping plain-text label whose size hints keep room for a chosen number of lines.
 * keepRoomForLines stores the count, and keptHeight turns it into the height of that many font
 * lines plus the margins. heightForWidth and minimumSizeHint take the larger of the text's own
 * height and that kept height. sizeHint asks for the text's one-line width, capped by maximumWidth
 * but never below the minimum width.
 */
#include "ui/tessel/message_label.h"

#include "ui/tessel/tessel_theme.h"

#include <QFontMetrics>
#include <QPalette>
#include <QSizePolicy>
#include <QStringList>
#include <algorithm>

MessageLabel::MessageLabel(const QString &text, QWidget *parent)
    : MeasuredLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

MessageLabel::MessageLabel(const TextStyle &style, QWidget *parent)
    : MessageLabel(QString(), parent)
{
    setFont(style.font());
    if (style.color) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, *style.color);
        setPalette(pal);
    }
}

void MessageLabel::keepRoomForLines(int lines)
{
    m_keptLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    // Only a label with kept lines holds its place while hidden; with zero it collapses as a plain
    // label does.
    policy.setRetainSizeWhenHidden(m_keptLines > 0);
    setSizePolicy(policy);
    updateGeometry();
}

QSize MessageLabel::extra() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + 2 * margin(), m.top() + m.bottom() + 2 * margin());
}

int MessageLabel::keptHeight() const
{
    if (m_keptLines <= 0)
        return 0;
    // Polished first so that font() includes any style sheet before it is measured.
    ensurePolished();
    // Two kept lines measure "M\nM", whose height is that of two lines of this font.
    const QStringList lines(m_keptLines, QStringLiteral("M"));
    return QFontMetrics(font()).size(0, lines.join(QLatin1Char('\n'))).height() + extra().height();
}

int MessageLabel::heightForWidth(int width) const
{
    // A layout asks at the width it has, which a label of a fixed or most
    // width never takes.
    const int w = std::min(width, maximumWidth());
    // Empty text adds no height of its own, so only the kept room counts.
    const int own = text().isEmpty() ? 0 : MeasuredLabel::heightForWidth(w);
    return std::max(own, keptHeight());
}

QSize MessageLabel::sizeHint() const
{
    ensurePolished();
    const int oneLine = text().isEmpty() ? 0 : QFontMetrics(font()).size(Qt::TextExpandTabs, text()).width();
    const int least = minimumSizeHint().width();
    // With a 400 px text, 10 px of extra room, a 300 px maximum and a 50 px least width, the hint
    // is 300 px wide.
    const int w = std::max(least, std::min(oneLine + extra().width(), maximumWidth()));
    return QSize(w, heightForWidth(w));
}

QSize MessageLabel::minimumSizeHint() const
{
    QSize least = MeasuredLabel::minimumSizeHint();
    least.setHeight(std::max(least.height(), keptHeight()));
    return least;
}
