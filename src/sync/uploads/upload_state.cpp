/*
 * Maps server answers to row states and writes those states to the database; the upload steps call
 * it around each request.
 */
#include "sync/uploads/upload_state.h"

#include "db/sqlite_manager.h"

#include <QFuture>

UploadAnswer classifyAnswer(const ApiCallResponse &response)
{
    if (response.succeeded())
        return UploadAnswer::Accepted;
    // Only 400 counts as refused. Any other non-success status falls to Undecided, and the row
    // stays at 2.
    if (response.statusCode == 400)
        return UploadAnswer::Refused;
    return UploadAnswer::Undecided;
}

void noteUndecided(SyncRun &run, const QString &step, const ApiCallResponse &response)
{
    // Records, for example, "uploadSessionNote answered 500".
    run.markFailure(QStringLiteral("%1 answered %2").arg(step).arg(response.statusCode));
}

QCoro::Task<void> executeStatement(std::string sql, QVariantList values)
{
    QFuture<void> done = SQLiteManager::instance().run(
            [sql = std::move(sql), values = std::move(values)](SqliteDatabase &db) { db.execute(sql, values); });
    co_await done;
}

std::optional<qint64> positiveIdFromText(const QString &text)
{
    // For example, the body ' "42" ' is trimmed, loses its quotes and gives 42. "-3" and "0" give
    // nullopt, and a number too large for qint64 fails toLongLong.
    QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 id = t.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

QCoro::Task<void> updateSyncState(SyncTable table)
{
    // Passes kTaken and kChanged for the given table.
    QCoro::Task<void> moved = SQLiteManager::instance().syncTable(syncstate::kTaken, syncstate::kChanged, table);
    co_await moved;
}

QCoro::Task<void> settleRow(SyncRun &run, const QString &step, const ApiCallResponse &response, std::string updateSql,
                            QVariantList keys)
{
    qint64 state = 0;
    switch (classifyAnswer(response)) {
    case UploadAnswer::Accepted:
        state = syncstate::kSynced;
        break;
    case UploadAnswer::Refused:
        state = syncstate::kRefused;
        break;
    case UploadAnswer::Undecided:
        noteUndecided(run, step, response);
        // Returns before any write, so the row keeps state 2.
        co_return;
    }
    // For keys {5, 9} and an accepted answer, the bound values become {1, 5, 9}.
    keys.prepend(state);
    QCoro::Task<void> written = executeStatement(std::move(updateSql), std::move(keys));
    co_await written;
}
