#pragma once

#include "core/param_forms.h"

#include <QCoroTask>
#include <QStringList>

// The whole-database actions on the process's manager (SQLiteManager::instance()).

// Creates or migrates the schema to version 20, then creates the query
// indexes; start-up awaits it once.
QCoro::Task<void> setupDatabase();
// True when any of the eight upload tables holds a row with SyncComplete 0 or 2.
QCoro::Task<bool> anyDataToUpload();
// Empties the 28 data tables (Version and the view stay); repeats while
// rows waiting for upload keep arriving, at most 5 rounds, then throws.
// Runs under the data guard: returns the copies kept of waiting rows.
QCoro::Task<QStringList> clearDatabase();
// A consistent copy of the database as "rostela_backup.db".
QCoro::Task<FFUploadedFile> getDatabaseBackupFile();
