#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class FFButtonWidget;

class AlertInstructorModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
};

// The "call an instructor" button of the registration-result screens, shown
// while the settings' Alerts switch is on. It only confirms on screen: nothing
// is sent, stored or logged.
class AlertInstructorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlertInstructorWidget(AlertInstructorModel *provided = nullptr, QWidget *parent = nullptr);
    ~AlertInstructorWidget() override;

    FFButtonWidget *button() const { return m_button; }
    // Whether the button shows (the Alerts switch, read at the last notification).
    bool buttonShown() const { return m_shown; }

private:
    void refresh();
    void alert();

    TesselModelHandle<AlertInstructorModel> m_model;
    FFButtonWidget *m_button = nullptr;
    bool m_shown = false;
};
