#pragma once

#include "ui/pages/settings/message_display_time_model.h"

#include <QWidget>

class TesselRadioButton;

// The message display time page (route "MessageDisplayTime"): how long a
// result sheet stays on screen, one of five labels chosen in a radio group
// and stored at once. Object names: MessageDisplayTimeTitle,
// MessageDisplayTimeOptions and "radioOption_<label>" per option.
class MessageDisplayTimeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MessageDisplayTimeWidget(QWidget *parent = nullptr);
    ~MessageDisplayTimeWidget() override;

    MessageDisplayTimeModel *model() const { return m_model.get(); }
    TesselRadioButton *options() const { return m_options; }

private:
    TesselModelHandle<MessageDisplayTimeModel> m_model;
    TesselRadioButton *m_options = nullptr;
};
