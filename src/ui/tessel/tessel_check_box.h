#pragma once

#include <QCheckBox>

// The kit's check box: a finger's tap anywhere on it ticks it, its words
// included, not only on the small box it draws; it is at least kTouchHeight
// high. Words beside a box are its own text, so they take the tap too.
class TesselCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TesselCheckBox(const QString &text = QString(), QWidget *parent = nullptr);

protected:
    bool hitButton(const QPoint &pos) const override;
};
