#pragma once

#include "api/api_call_response.h"
#include "db/queries/sync_log_queries.h"
#include "sync/sync_run.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>

// Row states of the uploaded tables.
namespace syncstate {
constexpr qint64 kChanged = 0;
constexpr qint64 kSynced = 1;
constexpr qint64 kTaken = 2;
constexpr qint64 kRefused = 400;
}

// What a server answer means for the row it was about.
enum class UploadAnswer {
    Accepted, // 2xx: the row is in step with the server
    Refused,  // 400: not sent again until the device writes the row again
    Undecided // anything else: the row stays at 2 and goes up with the next run
};

UploadAnswer classifyAnswer(const ApiCallResponse &response);

// An undecided answer marks the run as failed; the text names the step.
void noteUndecided(SyncRun &run, const QString &step, const ApiCallResponse &response);

// One statement with bound values on the process's database, awaited, so a
// failing state write ends the step instead of the row being sent again.
QCoro::Task<void> executeStatement(std::string sql, QVariantList values);

// The whole positive number in a body text (a bare number or a JSON string
// of one); nullopt for anything else.
std::optional<qint64> positiveIdFromText(const QString &text);

// Applies a server answer to one row: `updateSql` sets SyncComplete to its
// first value for the row picked by `keys`, and only while the row is at 2,
// so a row the device changed meanwhile stays at 0.
QCoro::Task<void> settleRow(SyncRun &run, const QString &step, const ApiCallResponse &response, std::string updateSql,
                            QVariantList keys);

// The step's first move: every row of the table from 0 to 2.
QCoro::Task<void> updateSyncState(SyncTable table);
