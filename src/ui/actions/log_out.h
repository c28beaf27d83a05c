#pragma once

#include "db/data_guard.h"
#include "db/database_error.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What log-out needs of the database; the process's SQLiteManager unless a
// test sets its own.
struct LogOutDatabase
{
    // Counted in the tables themselves: the question comes before the data goes.
    std::function<QCoro::Task<bool>()> anyDataToUpload;
    // Empties it under the data guard; what it kept of waiting rows.
    std::function<QCoro::Task<QList<GuardOutcome>>()> clearDatabase;
    // Ends a running sync and keeps new runs from starting while the returned
    // hold lives; throws when a sync cannot be stopped.
    std::function<QCoro::Task<std::shared_ptr<void>>()> stopSync;

    static LogOutDatabase fromManager();
};
// Tests install their own; an empty one restores the manager's.
void setLogOutDatabase(LogOutDatabase database);

// Why the device's data could not be emptied, as the sign-in page says it.
struct EmptyingFailure
{
    DatabaseTrouble trouble = DatabaseTrouble::other;
    // The copy of the rows waiting for upload could not be made.
    bool copyFailed = false;
    // The error itself, for the log.
    QString why;

    static EmptyingFailure of(const std::exception &e);
    // A cause is its kind of trouble and whether the copy failed, not the
    // wording of one try's error (free bytes, a file name).
    bool sameCause(const EmptyingFailure &other) const
    {
        return trouble == other.trouble && copyFailed == other.copyFailed;
    }
};
// Why the last log-out could not empty the database, for the sign-in page it
// opens, which says it at once instead of after a try of its own; taken once.
std::optional<EmptyingFailure> takeLogOutClearFailure();

// Asks for confirmation ("Pending Data Uploads" when rows wait for upload,
// else "About to Log Out"); on "Log Out" forgets the token and the stored
// credentials, ends a running sync, empties the database, resets the app
// state and pushes "Login". "Cancel" or Esc changes nothing. Rows waiting
// for upload are kept in a copy first (the sign-in page then says where).
// When the database cannot be emptied (the copy failed, the file is held,
// full, read-only) the app state is not reset: the sign-in page, which finds
// the device signed out, tries again, says so and lets nobody sign in until
// the device is empty. A sync that cannot be stopped or a failed clearing is
// reported.
QCoro::Task<void> logOut(QWidget *context);

// The reset of the app state on its own: one notifying update, then one
// more notification. Settings and login details are left as they are.
QCoro::Task<void> clearAppState();
