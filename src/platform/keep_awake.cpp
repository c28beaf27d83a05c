#include "platform/keep_awake.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
bool s_keptAwake = false;
}

void screenSleep(bool keepAwake)
{
    s_keptAwake = keepAwake;
#ifdef Q_OS_WIN
    SetThreadExecutionState(keepAwake ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
#endif
    // Elsewhere the kiosk's power settings decide; there is nothing to switch.
}

bool screenKeptAwake()
{
    return s_keptAwake;
}
