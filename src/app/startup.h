#pragma once

#include <QCoroTask>
#include <memory>

class SecureStore;

// The secure store the installation settings choose: the keychain unless the
// file backend is asked for. The choice never changes on its own.
std::shared_ptr<SecureStore> createSecureStore();

// Opens the local database file (no schema work).
QCoro::Task<void> openDatabase();

// The UI process's start-up, every step in order; ends by showing the root window.
QCoro::Task<void> runStartup();
