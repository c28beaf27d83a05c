#pragma once

#include "db/database_error.h"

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

// After a database that could not be used (`trouble` says why): ends a sync
// under way, keeps the file aside with its journals (renamed with the date and
// time, never deleted) under the data guard, makes a new database, resets the
// app state and requests the start-up sync, so the kiosk starts as a new
// device. Throws when the file cannot be moved or another program holds it
// (nothing is reset then). Returns what the page says.
QCoro::Task<QString> startAgainWithNewDatabase(DatabaseTrouble trouble);

// A database another program holds: waits until it is free, sets it up and
// goes on with the start (sync request, push hub). Throws when it fails for
// any other reason. Returns what the page says (a copy kept, or nothing).
QCoro::Task<QString> continueWhenDatabaseFree();
