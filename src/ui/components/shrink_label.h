#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QLabel>

// A label whose text shrinks in steps of 1 from its style's size down to a
// least size until it fits its width within the given number of lines. One
// line that does not fit even at the least size shows its start and "…",
// never cut off at both edges (its text stays whole).
class ShrinkLabel : public QLabel
{
    Q_OBJECT

public:
    ShrinkLabel(const QString &text, TextStyle style, double minSize, int maxLines, QWidget *parent = nullptr);

    void setShrinkText(const QString &text);
    void setStyle(TextStyle style);
    // The size the text is drawn at now.
    double fittedSize() const { return m_fitted; }
    // The largest size from the style's down to the least at which `text`
    // fits `width` in `maxLines` lines (the least when none does).
    double fitSize(int width) const;

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refit();

    TextStyle m_style;
    double m_minSize;
    int m_maxLines;
    double m_fitted;
};
