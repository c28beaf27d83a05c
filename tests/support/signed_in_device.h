#pragma once

#include "core/app_state.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"

#include <QString>
#include <memory>

// The app state of a device signed in as `user` with a token far from its expiry.
inline void signInDevice(const char *user, const char *password, const char *token)
{
    FFAppState &state = FFAppState::instance();
    runSync(state.initializePersistedState(std::make_shared<MemorySecureStore>()));
    state.setToken(QString::fromLatin1(token));
    state.setExpires(QStringLiteral("2099-01-01T00:00:00Z"));
    state.updateLoginDetailsStruct([&](LoginDetailsStruct &d) {
        d.Username = QString::fromLatin1(user);
        d.Password = QString::fromLatin1(password);
    });
}
