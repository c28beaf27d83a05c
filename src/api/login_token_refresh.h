#pragma once

#include <QCoroTask>
#include <QString>

// Reloads the application settings and signs in again when the token is
// missing or near its expiry. Answers "Success", "Failed", "PasswordChanged",
// "You are not permitted." or another text to be shown as it is.
QCoro::Task<QString> loginTokenRefresh(QString username, QString password);
