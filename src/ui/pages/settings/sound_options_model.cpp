/*
 * Connects the sound options page to the settings record held by FFAppState. The read methods copy
 * stored values into the optional fields, and the setters update a field and the record together.
 * The two demo players are made on first use as children of the model.
 */
#include "ui/pages/settings/sound_options_model.h"

#include "core/app_state.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/result_sounds.h"

// The icon bar model is parented to this model, and dispose releases it again.
void SoundOptionsModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void SoundOptionsModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

void SoundOptionsModel::readSwitch()
{
    switchValue = FFAppState::instance().Settings().soundOptionsEnabled();
}

void SoundOptionsModel::readCheckboxes()
{
    // Only unset fields are filled, so a value the page has already set survives later reads, even
    // if the record changes meanwhile.
    const SoundOptionsStruct sounds = FFAppState::instance().Settings().soundsIndividual();
    if (!successCheckboxValue)
        successCheckboxValue = sounds.successfulAttendance();
    if (!failureCheckboxValue)
        failureCheckboxValue = sounds.unsuccessfulAttendance();
}

void SoundOptionsModel::setSoundsEnabled(bool on)
{
    switchValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) { s.SoundOptionsEnabled = on; });
}

void SoundOptionsModel::setSuccessfulAttendance(bool on)
{
    successCheckboxValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) {
        s.updateSoundsIndividual([on](SoundOptionsStruct &o) { o.SuccessfulAttendance = on; });
    });
}

void SoundOptionsModel::setUnsuccessfulAttendance(bool on)
{
    failureCheckboxValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) {
        s.updateSoundsIndividual([on](SoundOptionsStruct &o) { o.UnsuccessfulAttendance = on; });
    });
}

void SoundOptionsModel::playSuccessDemo()
{
    // Parented to the model, so it lives as long as the page state and is reused for every later
    // tap.
    if (!successPlayer)
        successPlayer = new ResultSoundPlayer(ResultSound::success, this);
    successPlayer->play();
}

void SoundOptionsModel::playFailureDemo()
{
    if (!failurePlayer)
        failurePlayer = new ResultSoundPlayer(ResultSound::failure, this);
    failurePlayer->play();
}
