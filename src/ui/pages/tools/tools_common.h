#pragma once

#include <QAbstractButton>
#include <QString>

class QHBoxLayout;
class QWidget;

// The header of the sync and diagnostics pages: a back chevron (closes the
// page, or goes to "/" with nothing beneath), the application icon, and a
// second chevron in the page's colour that only balances the row.
// Object names: <prefix>Back, <prefix>Logo, <prefix>Balance.
QHBoxLayout *toolsHeaderRow(QWidget *page, const QString &prefix);

// An on/off switch: a rounded track with a knob, the primary colour when on.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
