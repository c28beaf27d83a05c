#pragma once

#include "ui/tessel/measured_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QHash>
#include <QLabel>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

// A label whose text shrinks in steps of 1 from its style's size down to a
// least size until it fits its width within the given number of lines. One
// line that does not fit even at the least size shows its start and "…",
// never cut off at both edges (its text stays whole).
class ShrinkLabel : public MeasuredLabel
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct FitKey
    {
        int width;
        QString text;
        TextStyle style;
        double textScale; // the same style measures otherwise at another scale
        bool operator==(const FitKey &) const = default;
    };

    void refit();
    void useSize(double size);
    // The measures below hold for this text, format and wrapping only;
    // anything else that changes them (font, style, margins) forgets them.
    void forgetMeasures() const;
    void measuresForNow() const;

    TextStyle m_style;
    double m_minSize;
    int m_maxLines;
    double m_fitted;
    std::optional<std::pair<FitKey, double>> m_lastFit;
    // A layout asks the same width many times over: a wrapped text is laid
    // out once per width, not once per question.
    mutable QString m_measuredText;
    mutable int m_measuredFormat = -1;
    mutable bool m_measuredWrap = false;
    mutable std::optional<QSize> m_sizeHint, m_minimumSizeHint;
    mutable QHash<int, int> m_heights;
};
