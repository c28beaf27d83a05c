#pragma once

#include "core/app_state.h"

#include <QString>

// The staff pages' tests: result sheets close at once and make no sound, and
// the device is signed in as "frontdesk" with no stored password.
inline void setQuietFrontDesk(FFAppState &s)
{
    s.updateSettingsStruct([](SettingsStruct &st) {
        st = SettingsStruct();
        st.MessageDisplayTime = QStringLiteral("0 seconds");
        st.SoundOptionsEnabled = false;
    });
    s.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QStringLiteral("frontdesk");
        d.Password.reset();
    });
}
