/*
 * A QLayout that places items at their size hints on lines, starting a new line when the next item
 * would pass the width. doLayout does the whole pass: heightForWidth runs it without moving
 * anything to learn the height, and setGeometry runs it to place items. The layout deletes the
 * items it holds when destroyed.
 */
#include "ui/tessel/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int itemSpacing, int lineSpacing, Qt::Alignment lineAlignment)
    : QLayout(parent), m_itemSpacing(itemSpacing), m_lineSpacing(lineSpacing), m_lineAlignment(lineAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Wrapping can put each item on a line of its own, so the largest single minimum is enough.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line as wide as it needs (spacing capped so a huge gap does not ask for a huge window).
    int w = 0, h = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QSize s = m_items[i]->sizeHint();
        // Example: item spacing 40 and three items 50 wide ask for 50 + 16 + 50 + 16 + 50 = 182.
        w += s.width() + (i > 0 ? qMin(m_itemSpacing, 16) : 0);
        h = qMax(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    qsizetype i = 0;
    while (i < m_items.size()) {
        // Gather one line.
        qsizetype end = i;
        int lineWidth = 0, lineHeight = 0;
        while (end < m_items.size()) {
            const QSize s = m_items[end]->sizeHint();
            const int next = lineWidth + (end > i ? m_itemSpacing : 0) + s.width();
            // The first item of a line is always taken, even when wider than the area, so every
            // pass moves forward.
            if (end > i && next > area.width())
                break;
            lineWidth = next;
            lineHeight = qMax(lineHeight, s.height());
            ++end;
        }
        int x = area.x();
        if (m_lineAlignment & Qt::AlignHCenter)
            x += qMax(0, (area.width() - lineWidth) / 2);
        else if (m_lineAlignment & Qt::AlignRight)
            x += qMax(0, area.width() - lineWidth);
        for (qsizetype k = i; k < end; ++k) {
            const QSize s = m_items[k]->sizeHint();
            if (apply) {
                // Items of a line stand at its top, or centred across it.
                const int dy = (m_lineAlignment & Qt::AlignVCenter) ? (lineHeight - s.height()) / 2 : 0;
                m_items[k]->setGeometry(QRect(QPoint(x, y + dy), s));
            }
            x += s.width() + m_itemSpacing;
        }
        y += lineHeight;
        i = end;
        if (i < m_items.size())
            y += m_lineSpacing;
    }
    // The height is measured from the rectangle's top: one 30-high line with top margin 0 and
    // bottom margin 4 gives 34.
    return y - rect.y() + contentsMargins().bottom();
}
