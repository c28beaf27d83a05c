#pragma once

#include "api/api_call_response.h"
#include "api/records/api_record.h"
#include "api/records/api_records.h"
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

// Why a value is not a server id, or nullopt when it is one. Server ids are
// whole numbers above 0: a missing id reads as 0 and would give every such
// element one shared row, and negative ids are the device's own, for rows it
// has not uploaded yet.
std::optional<QString> notAnId(const char *key, std::optional<qint64> id);
std::optional<QString> notAnId(const char *key, const ApiField<qint64> &id);

// Why a record's key ids (those of the row it becomes) are not ids, or nullopt.
std::optional<QString> keyIdProblem(const ApiAgreementStruct &r);
std::optional<QString> keyIdProblem(const ApiAppointmentStruct &r);
std::optional<QString> keyIdProblem(const ApiAttendanceStruct &r);
std::optional<QString> keyIdProblem(const ApiClientPersonStruct &r);
std::optional<QString> keyIdProblem(const ApiClientStruct &r);
std::optional<QString> keyIdProblem(const ApiGradePersonStruct &r);
std::optional<QString> keyIdProblem(const ApiLookupKeyValueStruct &r);
std::optional<QString> keyIdProblem(const ApiLookupMedicalStruct &r);
std::optional<QString> keyIdProblem(const ApiPackagePersonStruct &r);
std::optional<QString> keyIdProblem(const ApiPackageSessionStruct &r);
std::optional<QString> keyIdProblem(const ApiPackageStruct &r);
std::optional<QString> keyIdProblem(const ApiPersonStruct &r);
std::optional<QString> keyIdProblem(const ApiProspectSourceStruct &r);
std::optional<QString> keyIdProblem(const ApiProspectStageStruct &r);
std::optional<QString> keyIdProblem(const ApiSessionInstanceStruct &r);

// Typed reading: each object through the record's reader; an element that is
// no object, holds a value of the wrong type or has no real key id is
// skipped and noted.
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
            R record = R::fromMap(v.toObject());
            if (const std::optional<QString> why = keyIdProblem(record)) {
                noteSkippedElement(run, import, i, *why);
                continue;
            }
            out.push_back(std::move(record));
        } catch (const ApiRecordError &e) {
            noteSkippedElement(run, import, i, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

// What a raw element's column needs: nothing, a value (the table refuses
// NULL), or a server id (see notAnId).
enum class RawNeed { optional, required, id };

// One column of a raw element: the key and what it needs.
struct RawColumn
{
    const char *key;
    RawNeed need;
};

// Raw reading: the element's values by key, bound as they come (an absent
// value as NULL, true/false as 1/0). nullopt, after noting the element, for
// one that is no object, holds an object or array where a value belongs,
// lacks a value its table requires or has no real id where one belongs.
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
