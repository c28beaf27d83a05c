#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

// What `text` takes in `label`, wrapped at the width the label gives it, and
// the room the label shows it in: it shows whole when the one holds the other.
struct LabelFit
{
    QSize needed;
    QSize shown;

    bool whole() const { return needed.height() <= shown.height() && needed.width() <= shown.width(); }
};

inline LabelFit labelFit(const QLabel *label, const QString &text)
{
    const int m = label->margin();
    const QRect box = label->contentsRect().marginsRemoved(QMargins(m, m, m, m));
    const QRect wrapped = QFontMetrics(label->font())
                              .boundingRect(QRect(0, 0, box.width(), 100000),
                                  int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap, text);
    return { wrapped.size(), box.size() };
}
