/*
 * Makes a tap anywhere on the check box, its words included, tick it, and keeps it a finger's
 * height.
 */
#include "ui/tessel/tessel_check_box.h"

#include "ui/tessel/tessel_theme.h"

TesselCheckBox::TesselCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setMinimumHeight(kTouchHeight);
    setCursor(Qt::PointingHandCursor);
}

bool TesselCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}
