#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

// The operating system's own authentication (fingerprint, face, device
// credential). This desktop build has none: the desktop authenticator
// answers "not supported" and the staff lock is PIN-only.
class LocalAuthenticator
{
public:
    virtual ~LocalAuthenticator() = default;
    // Each may throw when the platform cannot answer.
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // True when the user was authenticated.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
    virtual QCoro::Task<void> stopAuthentication() = 0;
};

// The authenticator of this platform.
std::unique_ptr<LocalAuthenticator> makeLocalAuthenticator();

// Tests install their own maker; an empty function restores the platform's.
using LocalAuthenticatorFactory = std::function<std::unique_ptr<LocalAuthenticator>()>;
void setLocalAuthenticatorFactory(LocalAuthenticatorFactory factory);
