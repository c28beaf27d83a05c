/*
 * A process-wide notifier, made on first use and never deleted; each stop emits changed, even a
 * repeated one.
 */
#include "ui/tessel/nav/app_state_notifier.h"

AppStateNotifier &AppStateNotifier::instance()
{
    static AppStateNotifier *n = new AppStateNotifier; // lives for the process
    return *n;
}

void AppStateNotifier::stopShowingSplashImage()
{
    m_showSplashImage = false;
    emit changed();
}
