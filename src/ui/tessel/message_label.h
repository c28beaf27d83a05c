#pragma once

#include "ui/tessel/measured_label.h"

#include <QSize>
#include <QString>

struct TextStyle;

// A label that tells: an error, a notice, a status line, a read failure, the
// sentence of a wipe or of a damaged file, a form's message. It shows its
// whole text at any width and text size: the text wraps, and the layout
// gives it the height its lines take at the width it has. Its text is shown
// as written, never read as markup.
//
// Its hint is as wide as its text on one line (no wider than it may be), so
// a layout that centres it gives it the width its height was asked for. A
// parent that gives it less height than its lines take cuts it: none holds
// one at a fixed height, but for a text known to fit it.
class MessageLabel : public MeasuredLabel
{
    Q_OBJECT

public:
    explicit MessageLabel(const QString &text = QString(), QWidget *parent = nullptr);
    // In `style`'s font and colour.
    MessageLabel(const TextStyle &style, QWidget *parent);

    // Keeps room for `lines` lines while it is hidden or says less, so that
    // the messages a person's act brings move nothing around it; a longer
    // text takes the room it needs.
    void keepRoomForLines(int lines);
    int keptLines() const { return m_keptLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    // Room around the text: the contents margins and the label's margin.
    QSize extra() const;
    int keptHeight() const;

    int m_keptLines = 0;
};
