#pragma once

#include "db/data_guard.h"
#include "db/database_error.h"

#include <QDateTime>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class SqliteDatabase;

// The schema version this code works with.
constexpr int kSchemaVersion = 20;

// Step n takes the schema from version n to n + 1. Its statements are fixed
// texts without values; the version update that ends the step is added when
// it runs.
struct MigrationStep
{
    int from;
    std::vector<const char *> statements;
};
const std::vector<MigrationStep> &migrationSteps();

// Called inside each step's transaction just before its version update;
// a throw there fails the step (tests inject faults with it).
using MigrationFaultHook = std::function<void(int step)>;

// Brings the file to kSchemaVersion: the entry check (one transaction), then
// every missing step, each one transaction ending with its version, then the
// query indexes. A new (empty) file gets all of it in one transaction. A
// failed step leaves the last completed version and throws DatabaseError.
// A file that needs no step is only read. A file of a later version runs no
// step and gets no write, and so does one below 0; one of them that lacks a
// table or column this code reads throws UnknownSchemaVersion. The entry
// check's drop and the steps run under the data guard: the outcome names the
// copy kept of rows waiting for upload.
GuardOutcome performSetupDatabase(SqliteDatabase &db, const MigrationFaultHook &beforeVersionUpdate = {},
    const QDateTime &now = QDateTime::currentDateTime());
// Runs step n alone in one transaction (the file must be at version n).
void performMigrationStep(SqliteDatabase &db, int step, const MigrationFaultHook &beforeVersionUpdate = {});
// What a DBVersion that is no whole number reads as (a fraction, a text, one
// past an int): a version this code does not know, like one below the first.
constexpr int kNotAWholeVersion = std::numeric_limits<int>::min();
// The highest DBVersion; nullopt when Version is missing or empty.
std::optional<int> readSchemaVersion(SqliteDatabase &db);
