#pragma once

#include <QCoroTask>
#include <QString>

// Server addresses of this installation, read from
// "assets/environment_values/environment.json".
class FFDevEnvironmentValues
{
public:
    static FFDevEnvironmentValues &instance();

    // Loads "QRLandingPage", "ApiRoot" and "kelvoRoot" in that order. A failure
    // prints "Error loading environment values: " with the error and leaves the
    // failing value and those after it as they were. A plain-http ApiRoot
    // outside this machine is printed as a warning.
    QCoro::Task<void> initialize();
    // The same from a given file (tests).
    void loadFrom(const QString &path);

    QString QRLandingPage;
    QString ApiRoot;
    QString kelvoRoot;
};
