#pragma once

#include <QCoroTask>

class QWidget;
class LocalAuthenticator;

// The staff's way out of the kiosk: the app PIN (or the operating system's
// own authentication where the device offers it and the settings allow it),
// then a fresh "Home" on top of the first route. Completes when the lock
// has closed, unlocked or cancelled.
QCoro::Task<void> navBioPin(QWidget *context);
// Changes the app PIN: the current one first, then the new one twice.
// Completes when both screens have closed.
QCoro::Task<void> navSetPin(QWidget *context);
// Closes the lock screens and every route above the first one, then pushes "Home".
void AfterAuthenticated(QWidget *context);
// Asks the operating system to authenticate; on success stops the
// authentication and runs AfterAuthenticated. Returns whether it succeeded.
QCoro::Task<bool> localAuthentication(QWidget *context, LocalAuthenticator &authenticator);
