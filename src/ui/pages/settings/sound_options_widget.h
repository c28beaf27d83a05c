#pragma once

#include "ui/pages/settings/sound_options_model.h"

#include <QWidget>

class QGridLayout;
class RoundCheckBox;
class SettingsSwitch;

// The sound options page (route "SoundOptions"): the switch for all result
// sounds, one checkbox per sound and a demonstration button beside each.
// Object names: SoundOptionsSwitch, SuccessSoundCheckbox, FailedSoundCheckbox,
// SuccessSoundDemo, FailedSoundDemo.
class SoundOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SoundOptionsWidget(QWidget *parent = nullptr);
    ~SoundOptionsWidget() override;

    SoundOptionsModel *model() const { return m_model.get(); }

private:
    QGridLayout *buildSoundGrid();
    void refresh();

    TesselModelHandle<SoundOptionsModel> m_model;
    SettingsSwitch *m_switch = nullptr;
    RoundCheckBox *m_success = nullptr;
    RoundCheckBox *m_failure = nullptr;
};
