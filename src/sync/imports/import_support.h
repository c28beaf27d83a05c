#pragma once

#include "api/api_call_response.h"
#include "api/json_array_parts.h"
#include "api/records/api_record.h"
#include "api/records/api_records.h"
#include "api/skipped_element.h"
#include "db/sqlite_manager.h"
#include "db/sqlite_statement.h"
#include "db/sync_states.h"
#include "sync/sync_run.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What every import shares: the stop test, the query texts, the reading of
// an answer, the batch that is committed whole or not at all, the
// statements of the upload tables with their guard, and the shape of an
// import from its request to its rows (importAnswer).
namespace imports {

// True when the import must write nothing more: log-out or a changed
// password raised shouldStopSync, or log-out is ending the run. A stop
// mid-import leaves records unread, so the run is marked incomplete.
bool stopRequested(SyncRun &run, const QString &import);

// "?editedsince=T" (or "&..." after fixed keys) when a last-sync time exists.
QString sinceKey(const std::optional<QString> &lastSync, bool first, const char *key = "editedsince");

// A server element that could not be stored: reported (tag "Sync") with the
// import, its place in the answer and its id (reportSkippedElement). It
// would come back the same in every run, so it leaves the run complete: one
// malformed element must not hold the sync log back for good.
void noteSkippedElement(const QString &import, qsizetype index, const QString &id, const QString &why);

// An answer's elements, read a part at a time.
using AnswerArray = std::shared_ptr<const JsonArrayParts>;

// The elements an import skipped and why, in order: found where the rows are
// made (the database worker), reported on the run's thread afterwards.
class SkippedElements
{
public:
    // `id` as elementId() names the element.
    void add(qsizetype index, QString id, QString why) { m_skipped.push_back({ index, std::move(id), std::move(why) }); }
    bool isEmpty() const { return m_skipped.empty(); }
    // noteSkippedElement() for each, in order.
    void report(const QString &import) const;

private:
    struct Skipped
    {
        qsizetype index;
        QString id;
        QString why;
    };
    std::vector<Skipped> m_skipped;
};

// Why a value is not a server id, or nullopt when it is one. Server ids are
// whole numbers above 0: a missing id reads as 0 and would give every such
// element one shared row, and negative ids are the device's own, for rows it
// has not uploaded yet.
std::optional<QString> notAnId(const char *key, std::optional<qint64> id);
std::optional<QString> notAnId(const char *key, const ApiField<qint64> &id);
// Why a text is not a day "yyyy-MM-dd" (a time may follow after "T"), or
// nullopt when it is one. A row placed by its date stands on it: without
// one it would be filed under no day, in place of the stored row it meets.
std::optional<QString> notADate(const char *key, const ApiField<QString> &date);

// Why a record lacks a field the row it becomes cannot stand without (its
// key ids, the date that places it), or nullopt. Such an element is
// malformed: skipped and reported, it writes and removes nothing.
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

// The keys that name an element of each kind in a report: those of its row.
// (A pointer picks the kind; it is never read.)
std::vector<const char *> idKeys(const ApiAgreementStruct *);
std::vector<const char *> idKeys(const ApiAppointmentStruct *);
std::vector<const char *> idKeys(const ApiAttendanceStruct *);
std::vector<const char *> idKeys(const ApiClientPersonStruct *);
std::vector<const char *> idKeys(const ApiClientStruct *);
std::vector<const char *> idKeys(const ApiGradePersonStruct *);
std::vector<const char *> idKeys(const ApiLookupKeyValueStruct *);
std::vector<const char *> idKeys(const ApiLookupMedicalStruct *);
std::vector<const char *> idKeys(const ApiPackagePersonStruct *);
std::vector<const char *> idKeys(const ApiPackageSessionStruct *);
std::vector<const char *> idKeys(const ApiPackageStruct *);
std::vector<const char *> idKeys(const ApiPersonStruct *);
std::vector<const char *> idKeys(const ApiProspectSourceStruct *);
std::vector<const char *> idKeys(const ApiProspectStageStruct *);
std::vector<const char *> idKeys(const ApiSessionInstanceStruct *);

// Typed reading of one element through the record's reader; nullopt, after
// noting why, for an element that is no object, holds a value of the wrong
// type or has no real key id.
template <typename R> std::optional<R> readTyped(SkippedElements &skipped, qsizetype index, const QJsonValue &v)
{
    if (!v.isObject()) {
        skipped.add(index, QString(), QStringLiteral("not an object"));
        return std::nullopt;
    }
    try {
        R record = R::fromMap(v.toObject());
        if (const std::optional<QString> why = keyIdProblem(record)) {
            skipped.add(index, elementId(v, idKeys(static_cast<const R *>(nullptr))), *why);
            return std::nullopt;
        }
        return record;
    } catch (const ApiRecordError &e) {
        skipped.add(index, elementId(v, idKeys(static_cast<const R *>(nullptr))), QString::fromUtf8(e.what()));
    }
    return std::nullopt;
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
    SkippedElements &skipped, qsizetype index, const QJsonValue &element, const std::vector<RawColumn> &columns);
// The same conversion for one value (objects and arrays are not bindable).
std::optional<QVariant> bindable(const QJsonValue &value);
// The columns that are ids: those that name a raw element in a report.
std::vector<const char *> idKeysOf(const std::vector<RawColumn> &columns);

// "HH:mm:ss" and "HH:mm:ss" to "HH:mm - HH:mm"; nullopt when either does not parse.
std::optional<QString> formatTimeRange(const QString &start, const QString &end);

// Where an import's conversion puts its rows: each statement runs at once on
// the worker's connection, inside the one transaction of writeRows().
class ImportRows
{
public:
    // Thrown by add() once a stop is asked for: the transaction rolls back.
    struct Stopped
    {
    };
    ImportRows(SqliteDatabase &db, std::shared_ptr<const std::atomic_bool> runCancelled)
        : m_db(db)
        , m_runCancelled(std::move(runCancelled))
    {
    }
    // Runs one statement, unless log-out or the run asked to stop meanwhile.
    void add(const char *sql, const QVariantList &values);
    size_t size() const { return m_count; }

    SkippedElements skipped;
    // The element being made into rows is skipped, with its id.
    void skip(qsizetype index, const QString &why)
    {
        skipped.add(index, m_element ? elementId(*m_element, *m_idKeys) : QString(), why);
    }
    // The element being made into rows and the keys that name it, while it
    // is: its id is made only when it is skipped, not for every element.
    void setElement(const QJsonValue *element, const std::vector<const char *> *idKeys)
    {
        m_element = element;
        m_idKeys = idKeys;
    }

private:
    SqliteDatabase &m_db;
    std::shared_ptr<const std::atomic_bool> m_runCancelled;
    // Each text's statement, held from its first row to the last of the transaction: a row then
    // costs its values and its step, not a look-up of its text among the connection's statements.
    // The texts are the imports' constants, told apart by their address.
    std::vector<std::pair<const char *, SqliteStatement>> m_statements;
    size_t m_count = 0;
    const QJsonValue *m_element = nullptr;
    const std::vector<const char *> *m_idKeys = nullptr;
};

namespace detail {
template <typename R> struct Written
{
    SkippedElements skipped;
    std::exception_ptr error;
    bool stopped = false;
    std::optional<R> result;
};
struct Nothing
{
};
} // namespace detail

// Turns `body` into rows with convert(rows, body) on the database worker,
// inside one transaction: the run's thread does none of that work, and
// nothing of it reaches the file unless all of it does (a transaction that
// wrote no row changes nothing). A stop asked for meanwhile (log-out, the
// run's cancellation) is seen before each row and rolls the whole batch back.
// The skipped elements are reported
// afterwards, in order, also when the write fails; then the database's error
// is rethrown. Returns what convert returned. The answer is let go on the
// worker when the caller keeps no other reference to it.
template <typename F>
auto writeRows(SyncRun &run, QString import, AnswerArray body, F convert)
    -> QCoro::Task<std::invoke_result_t<F &, ImportRows &, const JsonArrayParts &>>
{
    using R = std::invoke_result_t<F &, ImportRows &, const JsonArrayParts &>;
    using Kept = std::conditional_t<std::is_void_v<R>, detail::Nothing, R>;
    auto job = [body = std::move(body), convert = std::move(convert), cancelled = run.cancelFlag()](
                   SqliteDatabase &db) mutable {
        const AnswerArray answer = std::move(body);
        detail::Written<Kept> out;
        ImportRows rows(db, std::move(cancelled));
        try {
            db.transaction([&] {
                if constexpr (std::is_void_v<R>)
                    convert(rows, *answer);
                else
                    out.result.emplace(convert(rows, *answer));
            });
        } catch (const ImportRows::Stopped &) {
            out.stopped = true;
        } catch (...) {
            out.error = std::current_exception();
        }
        out.skipped = std::move(rows.skipped);
        return out;
    };
    QFuture<detail::Written<Kept>> written = SQLiteManager::instance().run(std::move(job));
    detail::Written<Kept> out = co_await written;
    out.skipped.report(import);
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<R>) {
        // Stopped: nothing of this batch is written; the caller's next stop test ends the import.
        co_return out.stopped ? R {} : std::move(*out.result);
    } else if (out.stopped) {
        (void)stopRequested(run, import);
    }
}

// ---- statements for the upload tables

// A server row of an upload table (one whose rows the device changes and
// sends up), with the waiting-row guard written in: the device's row under
// the same key that waits for upload (SyncComplete 0 or 2) is never replaced
// or deleted. A server row is written in step (SyncComplete 1). No import
// writes either of these itself.
class UploadRow
{
public:
    // `columns` in the order their values are bound (?1, ?2, ...): every
    // column of the table but SyncComplete; `key` is the table's one unique
    // key, a part of `columns`.
    UploadRow(const char *table, std::initializer_list<const char *> columns, std::initializer_list<const char *> key);
    UploadRow(const UploadRow &) = delete;
    UploadRow &operator=(const UploadRow &) = delete;

    // Insert or replace with the columns' values, unless the row waits.
    const char *replace() const { return m_replace.c_str(); }
    // Delete by the key's values (in the key's order), unless the row waits.
    const char *remove() const { return m_remove.c_str(); }
    const char *table() const { return m_table; }
    const std::vector<const char *> &columns() const { return m_columns; }
    const std::vector<const char *> &key() const { return m_key; }

    // Every one made, so that their keys can be checked against the schema.
    static const std::vector<const UploadRow *> &all();

private:
    const char *m_table;
    std::vector<const char *> m_columns;
    std::vector<const char *> m_key;
    std::string m_replace;
    std::string m_remove;
};

// A range of an upload table that one answer replaces whole: its rows in
// step are marked stale (4) before the answer's rows are written (back at
// 1); what is still stale after the last element is gone from the server:
// deleted when every element was written, put back in step when one was
// skipped. Waiting rows are never marked. Mark, rows and sweep are one
// transaction, so neither a stop nor a crash leaves rows marked.
class ReplacedRange
{
public:
    // `within` narrows the range (its values bound to mark()), or is empty.
    ReplacedRange(const char *table, const char *within = "");
    ReplacedRange(const ReplacedRange &) = delete;
    ReplacedRange &operator=(const ReplacedRange &) = delete;

    const char *mark() const { return m_mark.c_str(); }
    const char *sweep() const { return m_sweep.c_str(); }
    const char *unmark() const { return m_unmark.c_str(); }

private:
    std::string m_mark;
    std::string m_sweep;
    std::string m_unmark;
};

// ---- the shape every import shares

// How an answer's body is read.
enum class BodyReading {
    // Anything but a JSON array is an error of the import.
    strict,
    // A body that is not JSON reads as no elements; unless it is empty the
    // run is marked incomplete, since what the server meant was not read.
    lenient,
};

enum class EmptyAnswer { write, skip };

struct ImportOptions
{
    BodyReading reading = BodyReading::strict;
    // skip: an answer of no element writes nothing (no transaction either).
    EmptyAnswer empty = EmptyAnswer::write;
    // Above 0: a commit after every this many rows, each in a transaction of
    // its own (a stop keeps those before); 0: one transaction for the answer.
    size_t commitEvery = 0;
};

// What becomes of an answer's elements on the database worker.
struct ElementRows
{
    // First, before any element (may be empty).
    std::function<void(ImportRows &)> before;
    // Each element in the order of the answer, with its place in it.
    std::function<void(ImportRows &, qsizetype, const QJsonValue &)> each;
    // Last, after every element; `whole` when none was skipped (may be empty).
    std::function<void(ImportRows &, bool whole)> after;
};

// Each element read through the record's reader (readTyped), then
// each(rows, record) or each(rows, record, index).
template <typename T, typename F> ElementRows records(F each)
{
    ElementRows out;
    out.each = [each, keys = idKeys(static_cast<const T *>(nullptr))](
                   ImportRows &rows, qsizetype i, const QJsonValue &v) {
        if (const std::optional<T> r = readTyped<T>(rows.skipped, i, v)) {
            rows.setElement(&v, &keys);
            if constexpr (std::is_invocable_v<F &, ImportRows &, const T &, qsizetype>)
                each(rows, *r, i);
            else
                each(rows, *r);
            rows.setElement(nullptr, nullptr);
        }
    };
    return out;
}

// Each element's raw values (rawValues), then each(rows, values, element)
// or each(rows, values, element, index).
template <typename F> ElementRows rawRecords(std::vector<RawColumn> columns, F each)
{
    ElementRows out;
    std::vector<const char *> keys = idKeysOf(columns);
    out.each = [columns = std::move(columns), keys = std::move(keys), each](
                   ImportRows &rows, qsizetype i, const QJsonValue &v) {
        if (const std::optional<QVariantList> values = rawValues(rows.skipped, i, v, columns)) {
            rows.setElement(&v, &keys);
            if constexpr (std::is_invocable_v<F &, ImportRows &, const QVariantList &, const QJsonValue &, qsizetype>)
                each(rows, *values, v, i);
            else
                each(rows, *values, v);
            rows.setElement(nullptr, nullptr);
        }
    };
    return out;
}

using ImportRequest = std::function<QCoro::Task<ApiCallResponse>()>;

// The stop test, the request, the answer's check and its rows written as
// `options` say; the elements skipped are reported. Completes with the
// number of elements of the answer, or nullopt when the import ends here (a
// failed request, a stop). Throws what the write throws (an answer that is
// not an array, a database error).
QCoro::Task<std::optional<qsizetype>> importAnswer(
    SyncRun &run, QString name, ImportRequest request, ImportOptions options, ElementRows rows);

} // namespace imports
