#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <optional>

class IconBarModel;

// State of the settings menu: the three switches show these values, copied
// from the settings record once when the page opens.
class SettingsMainModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;
    std::optional<bool> personImageValue;
    std::optional<bool> screenAwakeValue;
    std::optional<bool> biometricAuthValue;

    // The switch values from the settings record, unset fields read as the
    // record reads them (person image on, screen awake off, biometric on).
    void readSettings();
    // Each stores its field in the settings record at once.
    void setPersonImage(bool on);
    void setScreenAwake(bool on);
    void setBiometricAuth(bool on);

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
