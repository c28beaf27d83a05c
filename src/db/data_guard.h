#pragma once

#include "db/database_error.h"

#include <QDateTime>
#include <QString>
#include <functional>

class SqliteDatabase;

// The one place where the device destroys its local data. Every step that
// drops, deletes, empties or moves the database file or its rows runs
// through guardedDestroy. While any row waits for upload (SyncComplete 0 or
// 2) a complete copy of the file is kept beside it first; when that copy
// cannot be made, nothing is destroyed and NothingDestroyed says why. The
// rows are counted in their tables, never through an index: an index of
// waiting rows that disagrees with its table (holds fewer rows, or as many
// but others) is damage, and the file is kept whole whatever it seemed to hold.
enum class DestructiveStep {
    // The entry check drops the tables of a file without a usable Version.
    ForeignTables,
    // The schema steps of an older file; some of them drop tables.
    SchemaSteps,
    // A file that cannot be used is moved aside whole, with its journals.
    DamagedFile,
    // The sign-in page empties a device it finds signed out.
    SignedOutWipe,
    // Log-out empties the database.
    LogOutClear,
};

struct Destruction
{
    DestructiveStep step;
    // The open file: every step but DamagedFile, which moves `path` with no
    // connection open on it.
    SqliteDatabase *db = nullptr;
    QString path;
    // What the step destroys; runs after the copy, inside the guard's write
    // transaction (SchemaSteps commit step by step: their copy is made first).
    std::function<void()> destroy;
};

struct GuardOutcome
{
    // The complete copy kept before the step (or the moved file itself);
    // empty when nothing waited and nothing needed keeping.
    QString keptPath;
    // Why the file was found damaged, so that it was kept whole; empty when it was not.
    QString damage;
};

// The rows waiting for upload, counted in the upload tables themselves.
struct WaitingRows
{
    // -1 when the file cannot tell (it then counts as waiting).
    qint64 count = 0;
    // Each index of waiting rows that disagrees with its table (in the number
    // of rows, or in which), in words: damage.
    QStringList disagreeing;
};
// On the database worker.
WaitingRows countWaitingRows(SqliteDatabase &db);
// The same check for a sync run, which reads through the indexes for speed:
// an index that disagrees with its table is thrown as the file's damage
// (SqliteDatabase::failDamaged), never taken for fewer rows to send.
void performCheckWaitingRows(SqliteDatabase &db);

// Nothing was destroyed: the copy could not be made, or another program
// holds the file (code SQLITE_BUSY).
class NothingDestroyed : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// Runs on the database worker. `now` names the copy: beside the file, with the
// date and time in its name ("varnrosteladb-kept-20261216-101500.db"), never over
// an existing file or its journals. A copy kept before with the same bytes is
// used again instead of a new one. A destruction that fails (after its copy)
// destroys nothing and throws its error. Where the step is tried again (the
// signed-out wipe, the log-out clear, any step another program held up), the
// copy is kept for the next try, which uses it while nothing was committed to
// the file since, without reading or writing the data again; elsewhere it is
// removed, as the file itself still holds every row. A copy is logged once it
// stays: after its step, or as it is kept for the next try.
GuardOutcome guardedDestroy(const Destruction &destruction, const QDateTime &now);
