/*
 * Returns whatever the installed factory makes, or, when none is installed, an authenticator that
 * answers false to every query.
 */
#include "platform/biometric.h"

namespace {
// No local authentication API is wired up on the desktop.
class UnavailableAuthenticator : public LocalAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return false; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
    QCoro::Task<bool> authenticate(QString) override { co_return false; }
    QCoro::Task<void> stopAuthentication() override { co_return; }
};

LocalAuthenticatorFactory &factory()
{
    static LocalAuthenticatorFactory f;
    return f;
}
}

std::unique_ptr<LocalAuthenticator> makeLocalAuthenticator()
{
    // An empty std::function tests false, which is how installing an empty factory restores the
    // default.
    if (factory())
        return factory()();
    return std::make_unique<UnavailableAuthenticator>();
}

void setLocalAuthenticatorFactory(LocalAuthenticatorFactory f)
{
    factory() = std::move(f);
}
