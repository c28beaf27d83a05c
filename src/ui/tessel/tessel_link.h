#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>

// A link: its text underlined in the theme's primary colour, a tap on it (or
// Return or Space once Tab has reached it) runs `clicked`. However small its
// text, it is at least kTouchHeight high, the whole band taking the tap.
class TesselLink : public QAbstractButton
{
    Q_OBJECT

public:
    TesselLink(const QString &text, const TextStyle &style, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
