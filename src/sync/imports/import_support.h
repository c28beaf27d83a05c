#pragma once

#include "api/api_call_response.h"
#include "api/records/api_record.h"
#include "sync/sync_run.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

// The rows a download never touches: changed on the device (0) or taken by
// a running upload (2). Every guarded statement leaves them as they are.
#define ROSTELA_WAITING_STATES "(0, 2)"

// What every import shares: the stop test, the query texts, the reading of
// an answer and the batch that is committed whole or not at all.
namespace imports {

// True when the import must write nothing more: log-out or a changed
// password raised shouldStopSync, or log-out is ending the run. A stop
// mid-import leaves records unread, so the run is marked incomplete.
bool stopRequested(SyncRun &run, const QString &import);

// "?editedsince=T" (or "&..." after fixed keys) when a last-sync time exists.
QString sinceKey(const std::optional<QString> &lastSync, bool first, const char *key = "editedsince");

// A request without a usable answer: the run logs no time.
void noteFailedRequest(SyncRun &run, const QString &import, const ApiCallResponse &response);

// A server element that could not be stored: reported (tag "Sync") and the
// run marked incomplete, so the next run asks for it again.
void noteSkippedElement(SyncRun &run, const QString &import, qsizetype index, const QString &why);

// The body as a JSON array; anything else is an error of the import.
QJsonArray bodyArray(const ApiCallResponse &response, const QString &import);

// Typed reading: each object through the record's reader; an element that is
// no object, or holds a value of the wrong type, is skipped and noted.
// `from` and `count` read a part of the body (count -1: to its end).
template <typename R>
std::vector<R> readTyped(SyncRun &run, const QString &import, const QJsonArray &body, qsizetype from = 0,
    qsizetype count = -1)
{
    const qsizetype end = count < 0 ? body.size() : qMin(body.size(), from + count);
    std::vector<R> out;
    out.reserve(size_t(qMax<qsizetype>(0, end - from)));
    for (qsizetype i = from; i < end; ++i) {
        const QJsonValue v = body.at(i);
        if (!v.isObject()) {
            noteSkippedElement(run, import, i, QStringLiteral("not an object"));
            continue;
        }
        try {
            out.push_back(R::fromMap(v.toObject()));
        } catch (const ApiRecordError &e) {
            noteSkippedElement(run, import, i, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

// One column of a raw element: the key, and whether the table refuses NULL.
struct RawColumn
{
    const char *key;
    bool required;
};

// Raw reading: the element's values by key, bound as they come (an absent
// value as NULL, true/false as 1/0). nullopt, after noting the element, for
// one that is no object, holds an object or array where a value belongs, or
// lacks a value its table requires.
std::optional<QVariantList> rawValues(
    SyncRun &run, const QString &import, const QJsonArray &body, qsizetype index, std::initializer_list<RawColumn> columns);
// The same conversion for one value (objects and arrays are not bindable).
std::optional<QVariant> bindable(const QJsonValue &value);

// "HH:mm:ss" and "HH:mm:ss" to "HH:mm - HH:mm"; nullopt when either does not parse.
std::optional<QString> formatTimeRange(const QString &start, const QString &end);

// An ordered list of statements with their values, committed together in one
// transaction on the process's database. Nothing reaches the file before the
// commit; a batch that is dropped writes nothing.
class ImportBatch
{
public:
    void add(const char *sql, QVariantList values);
    bool isEmpty() const { return m_statements->empty(); }
    size_t size() const { return m_statements->size(); }
    // Commits and waits; the batch is empty afterwards. Throws the database's error.
    QCoro::Task<void> commit();

private:
    struct Statement
    {
        const char *sql;
        QVariantList values;
    };
    std::shared_ptr<std::vector<Statement>> m_statements = std::make_shared<std::vector<Statement>>();
};

} // namespace imports
