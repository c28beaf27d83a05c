#pragma once

#include <QCoroTask>
#include <QString>

// The new-person form's check of e-mail and mobile. Sets FFAppState's
// emailError / mobileError; never clears them (the form empties them first).
QCoro::Task<void> validateEmailOrMobile(QString email, QString mobile);

// Whole-text matches of the two patterns; a trailing line break never passes.
bool isValidEmail(const QString &email);
bool isValidMobile(const QString &mobile);
