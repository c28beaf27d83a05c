/*
 * Keeps copies of the three switch settings for the settings menu. readSettings fills them from
 * the settings record. Each setter updates its copy first and then writes the same value into the
 * record, so the copy is already current when the record is written.
 */
#include "ui/pages/settings/settings_main_model.h"

#include "core/app_state.h"
#include "ui/components/icon_bar_widget.h"

void SettingsMainModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void SettingsMainModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

void SettingsMainModel::readSettings()
{
    const SettingsStruct &s = FFAppState::instance().Settings();
    personImageValue = s.personImage();
    screenAwakeValue = s.screenAwake();
    biometricAuthValue = s.biometricAuth();
}

void SettingsMainModel::setPersonImage(bool on)
{
    personImageValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) { s.PersonImage = on; });
}

void SettingsMainModel::setScreenAwake(bool on)
{
    screenAwakeValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) { s.ScreenAwake = on; });
}

void SettingsMainModel::setBiometricAuth(bool on)
{
    biometricAuthValue = on;
    FFAppState::instance().updateSettingsStruct([on](SettingsStruct &s) { s.BiometricAuth = on; });
}
