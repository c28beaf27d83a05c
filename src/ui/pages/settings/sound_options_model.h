#pragma once

#include "ui/tessel/tessel_model.h"

#include <optional>

class IconBarModel;
class ResultSoundPlayer;

// State of the sound options page: the master switch (read when the page
// opens), the two checkboxes (read when first drawn) and the demonstration
// players (made at the first tap of their button).
class SoundOptionsModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;
    std::optional<bool> switchValue;
    std::optional<bool> successCheckboxValue;
    ResultSoundPlayer *successPlayer = nullptr;
    std::optional<bool> failureCheckboxValue;
    ResultSoundPlayer *failurePlayer = nullptr;

    // Unset fields read as on; a missing inner record as one with both unset.
    void readSwitch();
    void readCheckboxes();
    // Each stores its field in the settings record at once.
    void setSoundsEnabled(bool on);
    void setSuccessfulAttendance(bool on);
    void setUnsuccessfulAttendance(bool on);
    // Plays the sound on its own player whatever the switches say; a second
    // play while it sounds starts it again from the beginning.
    void playSuccessDemo();
    void playFailureDemo();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
