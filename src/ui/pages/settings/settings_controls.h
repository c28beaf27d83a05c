#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QFrame>

class IconBarModel;

class QBoxLayout;

// An on/off switch: a rounded track with a knob. A tap flips it and emits
// `clicked(checked)`; setChecked from code emits nothing the pages act on.
class SettingsSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A circular checkbox with the two states ticked and clear.
class RoundCheckBox : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RoundCheckBox(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A text style of the settings pages: `size` points in `weight`, in the
// theme's primary text colour at `opacity`.
TextStyle settingsText(const QWidget *context, double size, int weight = 400, double opacity = 1.0);
// A horizontal line of the primary text colour at `opacity`.
QFrame *settingsDivider(QWidget *parent, double opacity = 1.0, int thickness = 1);
// The column of a page under its top bar: scrolls when it does not fit.
// Returns the column's layout; the scroll area goes into `pageLayout`.
QBoxLayout *scrollingColumn(QWidget *page, QBoxLayout *pageLayout, int margin = 20);
// A settings page's frame: its background, a tap beside a field that takes
// the focus away, the plain top bar and below it the scrolling column, returned.
QBoxLayout *settingsPageColumn(QWidget *page, IconBarModel *iconBarModel);
