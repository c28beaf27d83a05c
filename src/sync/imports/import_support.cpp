#include "sync/imports/import_support.h"

#include "core/app_state.h"
#include "core/error_reporting.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "sync/sync_logging.h"

#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace imports {

bool stopRequested(SyncRun &run, const QString &import)
{
    if (!FFAppState::instance().shouldStopSync && !run.isCancelled())
        return false;
    run.markFailure(import + QStringLiteral(" stopped"));
    return true;
}

QString sinceKey(const std::optional<QString> &lastSync, bool first, const char *key)
{
    if (!lastSync)
        return {};
    return QLatin1Char(first ? '?' : '&') + QLatin1String(key) + QLatin1Char('=') + *lastSync;
}

void noteSkippedElement(const QString &import, qsizetype index, const QString &id, const QString &why)
{
    reportSkippedElement(import, index, id, why);
}

void SkippedElements::report(const QString &import) const
{
    for (const Skipped &s : m_skipped)
        noteSkippedElement(import, s.index, s.id, s.why);
}

std::optional<QString> notAnId(const char *key, std::optional<qint64> id)
{
    if (!id)
        return QStringLiteral("\"%1\" is missing").arg(QLatin1String(key));
    if (*id == 0)
        return QStringLiteral("\"%1\" is 0").arg(QLatin1String(key));
    if (*id < 0)
        return QStringLiteral("\"%1\" is negative").arg(QLatin1String(key));
    return std::nullopt;
}

std::optional<QString> notAnId(const char *key, const ApiField<qint64> &id)
{
    return notAnId(key, id.raw());
}

std::optional<QString> notADate(const char *key, const ApiField<QString> &date)
{
    if (!date.has())
        return QStringLiteral("\"%1\" is missing").arg(QLatin1String(key));
    const QString &text = *date.raw();
    if (text.isEmpty())
        return QStringLiteral("\"%1\" is empty").arg(QLatin1String(key));
    const bool day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
    if (!day || (text.size() > 10 && text.at(10) != QLatin1Char('T')))
        return QStringLiteral("\"%1\" is not a date").arg(QLatin1String(key));
    return std::nullopt;
}

namespace {

// The first of several reasons, or nullopt when there is none.
std::optional<QString> firstOf(std::initializer_list<std::optional<QString>> reasons)
{
    for (const std::optional<QString> &r : reasons)
        if (r)
            return r;
    return std::nullopt;
}

} // namespace

std::optional<QString> keyIdProblem(const ApiAgreementStruct &r)
{
    // Its key is the reference text: without one every such agreement would share one row.
    if (!r.agreementReference.has())
        return QStringLiteral("\"agreementReference\" is missing");
    if (r.agreementReference().isEmpty())
        return QStringLiteral("\"agreementReference\" is empty");
    return std::nullopt;
}

std::optional<QString> keyIdProblem(const ApiAppointmentStruct &r)
{
    // Stored under no school, the clean-up would take it.
    if (std::optional<QString> why = firstOf({ notAnId("appointmentId", r.appointmentId),
            notAnId("clientId", r.clientId), notADate("appointmentDate", r.appointmentDate) }))
        return why;
    const QList<ApiAttendeesStruct> attendees = r.attendees();
    for (qsizetype i = 0; i < attendees.size(); ++i)
        if (std::optional<QString> why = notAnId("personId", attendees.at(i).personId))
            return QStringLiteral("attendee %1: %2").arg(i).arg(*why);
    return std::nullopt;
}

std::optional<QString> keyIdProblem(const ApiAttendanceStruct &r)
{
    return firstOf({ notAnId("personId", r.personId), notAnId("sessionId", r.sessionId),
        notADate("sessionDate", r.sessionDate) });
}

std::optional<QString> keyIdProblem(const ApiClientPersonStruct &r)
{
    return firstOf({ notAnId("clientId", r.clientId), notAnId("personId", r.personId) });
}

std::optional<QString> keyIdProblem(const ApiClientStruct &r)
{
    return notAnId("clientId", r.clientId);
}

std::optional<QString> keyIdProblem(const ApiGradePersonStruct &r)
{
    return firstOf({ notAnId("personId", r.personId), notAnId("gradeId", r.gradeId) });
}

std::optional<QString> keyIdProblem(const ApiLookupKeyValueStruct &r)
{
    return notAnId("key", r.key);
}

std::optional<QString> keyIdProblem(const ApiLookupMedicalStruct &r)
{
    // Filed under the local school asked, so the record's own school is no key.
    return notAnId("id", r.id);
}

std::optional<QString> keyIdProblem(const ApiPackagePersonStruct &r)
{
    return firstOf({ notAnId("packageId", r.packageId), notAnId("personId", r.personId) });
}

std::optional<QString> keyIdProblem(const ApiPackageSessionStruct &r)
{
    return firstOf({ notAnId("packageId", r.packageId), notAnId("sessionId", r.sessionId) });
}

std::optional<QString> keyIdProblem(const ApiPackageStruct &r)
{
    return notAnId("id", r.id);
}

std::optional<QString> keyIdProblem(const ApiPersonStruct &r)
{
    return notAnId("personId", r.personId);
}

std::optional<QString> keyIdProblem(const ApiProspectSourceStruct &r)
{
    return notAnId("sourceId", r.sourceId);
}

std::optional<QString> keyIdProblem(const ApiProspectStageStruct &r)
{
    // A stage of no school is stored under school 0 on purpose: only the stage id must be real.
    return notAnId("stageId", r.stageId);
}

std::optional<QString> keyIdProblem(const ApiSessionInstanceStruct &r)
{
    return firstOf({ notAnId("sessionId", r.sessionId), notADate("sessionDate", r.sessionDate) });
}

std::vector<const char *> idKeys(const ApiAgreementStruct *)
{
    return { "agreementReference" };
}

std::vector<const char *> idKeys(const ApiAppointmentStruct *)
{
    return { "appointmentId" };
}

std::vector<const char *> idKeys(const ApiAttendanceStruct *)
{
    return { "personId", "sessionId" };
}

std::vector<const char *> idKeys(const ApiClientPersonStruct *)
{
    return { "clientId", "personId" };
}

std::vector<const char *> idKeys(const ApiClientStruct *)
{
    return { "clientId" };
}

std::vector<const char *> idKeys(const ApiGradePersonStruct *)
{
    return { "personId", "gradeId" };
}

std::vector<const char *> idKeys(const ApiLookupKeyValueStruct *)
{
    return { "key" };
}

std::vector<const char *> idKeys(const ApiLookupMedicalStruct *)
{
    return { "id" };
}

std::vector<const char *> idKeys(const ApiPackagePersonStruct *)
{
    return { "packageId", "personId" };
}

std::vector<const char *> idKeys(const ApiPackageSessionStruct *)
{
    return { "packageId", "sessionId" };
}

std::vector<const char *> idKeys(const ApiPackageStruct *)
{
    return { "id" };
}

std::vector<const char *> idKeys(const ApiPersonStruct *)
{
    return { "personId" };
}

std::vector<const char *> idKeys(const ApiProspectSourceStruct *)
{
    return { "sourceId" };
}

std::vector<const char *> idKeys(const ApiProspectStageStruct *)
{
    return { "stageId" };
}

std::vector<const char *> idKeys(const ApiSessionInstanceStruct *)
{
    return { "sessionId" };
}

std::vector<const char *> idKeysOf(const std::vector<RawColumn> &columns)
{
    std::vector<const char *> keys;
    for (const RawColumn &c : columns)
        if (c.need == RawNeed::id)
            keys.push_back(c.key);
    return keys;
}

std::optional<QVariant> bindable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers as integers, so keys compare equal to the typed imports' values.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return QVariant(value.toInteger(qint64(d)));
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return std::nullopt;
}

std::optional<QVariantList> rawValues(
    SkippedElements &skipped, qsizetype index, const QJsonValue &element, const std::vector<RawColumn> &columns)
{
    if (!element.isObject()) {
        skipped.add(index, QString(), QStringLiteral("not an object"));
        return std::nullopt;
    }
    const QJsonObject o = element.toObject();
    const auto skip = [&](const QString &why) { skipped.add(index, elementId(element, idKeysOf(columns)), why); };
    QVariantList values;
    values.reserve(qsizetype(columns.size()));
    for (const RawColumn &c : columns) {
        const std::optional<QVariant> v = bindable(o.value(QLatin1String(c.key)));
        if (!v) {
            skip(QStringLiteral("\"%1\" is not a value").arg(QLatin1String(c.key)));
            return std::nullopt;
        }
        if (c.need != RawNeed::optional && v->isNull()) {
            skip(QStringLiteral("\"%1\" is missing").arg(QLatin1String(c.key)));
            return std::nullopt;
        }
        if (c.need == RawNeed::id) {
            // Whole numbers only: bindable() turns whole JSON numbers into integers.
            const std::optional<QString> why = v->typeId() == QMetaType::LongLong
                ? notAnId(c.key, v->toLongLong())
                : QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(c.key));
            if (why) {
                skip(*why);
                return std::nullopt;
            }
        }
        values.append(*v);
    }
    return values;
}

std::optional<QString> formatTimeRange(const QString &start, const QString &end)
{
    const QString pattern = QStringLiteral("HH:mm:ss");
    const QTime s = QTime::fromString(start, pattern);
    const QTime e = QTime::fromString(end, pattern);
    if (!s.isValid() || !e.isValid())
        return std::nullopt;
    return s.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") + e.toString(QStringLiteral("HH:mm"));
}

void ImportRows::add(const char *sql, const QVariantList &values)
{
    if (FFAppState::instance().shouldStopSync.load() || (m_runCancelled && m_runCancelled->load()))
        throw Stopped {};
    auto held = std::find_if(m_statements.begin(), m_statements.end(), [sql](const auto &s) { return s.first == sql; });
    if (held == m_statements.end()) {
        m_statements.emplace_back(sql, m_db.prepare(sql));
        held = m_statements.end() - 1;
    }
    SqliteStatement &st = held->second;
    // Ready for the next row whether this one is written or fails.
    const auto ready = qScopeGuard([&st] { st.reset(); });
    st.bindAll(values);
    st.run();
    ++m_count;
}

// ---- statements for the upload tables

namespace {

std::vector<const UploadRow *> &uploadRows()
{
    static std::vector<const UploadRow *> all;
    return all;
}

// "k1 = ?a AND k2 = ?b": each key column with the place of its value.
std::string keyCondition(const std::vector<const char *> &key, const std::vector<const char *> &bound)
{
    std::string out;
    for (const char *k : key) {
        const auto at = std::find_if(bound.begin(), bound.end(), [k](const char *c) { return qstrcmp(c, k) == 0; });
        if (at == bound.end())
            throw std::logic_error(std::string("key column ") + k + " is not among the columns");
        if (!out.empty())
            out.append(" AND ");
        out.append(k).append(" = ?").append(std::to_string(at - bound.begin() + 1));
    }
    return out;
}

} // namespace

UploadRow::UploadRow(
    const char *table, std::initializer_list<const char *> columns, std::initializer_list<const char *> key)
    : m_table(table)
    , m_columns(columns)
    , m_key(key)
{
    const std::vector<const char *> &bound = m_columns;
    std::string names, values, keyNames, updates;
    for (size_t i = 0; i < bound.size(); ++i) {
        names.append(bound[i]).append(", ");
        values.append("?").append(std::to_string(i + 1)).append(", ");
        if (std::find_if(m_key.begin(), m_key.end(), [&](const char *k) { return qstrcmp(k, bound[i]) == 0; })
            == m_key.end())
            updates.append(bound[i]).append(" = excluded.").append(bound[i]).append(", ");
    }
    for (const char *k : m_key)
        keyNames.append(keyNames.empty() ? "" : ", ").append(k);
    // An upsert rather than a replace guarded by a look-up of the same
    // table, which SQLite runs through a temporary table for every row: the
    // table has this one unique key, and every column is written, so the row
    // comes out as a replace would make it.
    m_replace.append("INSERT INTO ").append(table).append(" (").append(names).append("SyncComplete) VALUES (");
    m_replace.append(values).append("1) ON CONFLICT (").append(keyNames).append(") DO UPDATE SET ").append(updates);
    m_replace.append("SyncComplete = 1 WHERE SyncComplete NOT IN " ROSTELA_SYNC_WAITING_STATES);
    m_remove.append("DELETE FROM ").append(table).append(" WHERE ").append(keyCondition(m_key, m_key));
    m_remove.append(" AND SyncComplete NOT IN " ROSTELA_SYNC_WAITING_STATES);
    keyCondition(m_key, bound); // every key column is among the columns
    uploadRows().push_back(this);
}

const std::vector<const UploadRow *> &UploadRow::all()
{
    return uploadRows();
}

ReplacedRange::ReplacedRange(const char *table, const char *within)
{
    m_mark.append("UPDATE ").append(table).append(" SET SyncComplete = 4 WHERE SyncComplete = 1");
    if (*within)
        m_mark.append(" AND ").append(within);
    m_sweep.append("DELETE FROM ").append(table).append(" WHERE SyncComplete = 4");
    m_unmark.append("UPDATE ").append(table).append(" SET SyncComplete = 1 WHERE SyncComplete = 4");
}

// ---- the shape every import shares

namespace {

// A request without a usable answer: the run logs no time.
void noteFailedRequest(SyncRun &run, const QString &import, const ApiCallResponse &response)
{
    run.markFailure(QStringLiteral("%1 answered %2").arg(import).arg(response.statusCode));
}

// The body as a JSON array, taken out of `response` (which is emptied, so
// the answer's bytes live only as long as the array); anything else is an
// error of the import.
AnswerArray takeBodyArray(ApiCallResponse &response, const QString &import)
{
    AnswerArray array = std::move(response.arrayBody);
    if (!array && response.jsonBody && response.jsonBody->isArray()) {
        // An array in another charset, decoded whole: read in parts as UTF-8 all the same.
        std::optional<JsonArrayParts> parts
            = JsonArrayParts::read(QJsonDocument(response.jsonBody->toArray()).toJson(QJsonDocument::Compact));
        if (parts)
            array = std::make_shared<const JsonArrayParts>(std::move(*parts));
    }
    response = ApiCallResponse();
    if (!array)
        throw std::runtime_error((import + QStringLiteral(": the answer is not a JSON array")).toStdString());
    return array;
}

// An array of no elements.
AnswerArray emptyArray()
{
    static const AnswerArray empty = std::make_shared<const JsonArrayParts>(*JsonArrayParts::read("[]"));
    return empty;
}

// The answer of a strict import, or null when the import ends here (failed
// request, stop flag). Throws when the body is not an array.
AnswerArray strictAnswer(SyncRun &run, const QString &name, ApiCallResponse &response)
{
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        return nullptr;
    }
    if (stopRequested(run, name))
        return nullptr;
    return takeBodyArray(response, name);
}

// An empty body is how a server says "none", so the run stays complete; any
// other text that is not JSON still logs no time.
AnswerArray lenientAnswer(SyncRun &run, const QString &name, ApiCallResponse &response)
{
    if (!response.succeeded()) {
        qCDebug(lcSync).noquote() << name + QStringLiteral(" failed");
        noteFailedRequest(run, name, response);
        return nullptr;
    }
    if (stopRequested(run, name))
        return nullptr;
    if (!response.jsonBody && !response.arrayBody) {
        // The bytes, not the decoded text: bytes that do not decode are not empty.
        const bool empty = !response.httpResponse || response.httpResponse->bodyBytes.trimmed().isEmpty();
        if (!empty)
            run.markFailure(name + QStringLiteral(" got a body that is not JSON"));
        return emptyArray();
    }
    return takeBodyArray(response, name);
}

// Where one transaction's rows ended; -1 (as made by writeRows for a
// stopped batch) when a stop rolled it back.
struct BatchEnd
{
    qsizetype next = -1;
};

// The elements from `from` on, until `every` rows are written (0: all).
// Each element is decoded once: a batch decodes no more elements than it
// has rows left to write, so none is decoded again by the next batch.
BatchEnd rowsFrom(ImportRows &out, const JsonArrayParts &answer, const ElementRows &rows, qsizetype from, size_t every)
{
    if (from == 0 && rows.before)
        rows.before(out);
    qsizetype next = from;
    if (every == 0) {
        next = answer.forEach(from, answer.size(), [&](qsizetype i, const QJsonValue &v) {
            rows.each(out, i, v);
            return true;
        });
    }
    while (every > 0 && out.size() < every && next < answer.size()) {
        const qsizetype wanted = qsizetype(every - out.size());
        const QJsonArray part = answer.part(next, qMin(wanted, JsonArrayParts::kPartSize));
        for (const QJsonValue &v : part)
            rows.each(out, next++, v);
    }
    // No batch reads an element of one before it: the bytes of those go now,
    // not with the last batch, while the database's pages fill.
    if (every > 0)
        answer.letGoBefore(from);
    if (next == answer.size() && rows.after)
        rows.after(out, out.skipped.isEmpty());
    return { next };
}

} // namespace

QCoro::Task<std::optional<qsizetype>> importAnswer(
    SyncRun &run, QString name, ImportRequest request, ImportOptions options, ElementRows rows)
{
    if (stopRequested(run, name))
        co_return std::nullopt;
    QCoro::Task<ApiCallResponse> call = request();
    ApiCallResponse response = co_await call;
    AnswerArray body = options.reading == BodyReading::strict ? strictAnswer(run, name, response)
                                                              : lenientAnswer(run, name, response);
    if (!body)
        co_return std::nullopt;
    const qsizetype count = body->size();
    if (count == 0 && options.empty == EmptyAnswer::skip)
        co_return count;
    for (qsizetype from = 0;;) {
        // One transaction: the answer is let go on the worker.
        QCoro::Task<BatchEnd> written = writeRows(run, name, options.commitEvery == 0 ? std::move(body) : body,
            [rows, from, every = options.commitEvery](
                ImportRows &out, const JsonArrayParts &answer) { return rowsFrom(out, answer, rows, from, every); });
        from = (co_await written).next;
        if (from < 0) {
            run.markFailure(name + QStringLiteral(" stopped"));
            co_return std::nullopt;
        }
        if (from >= count)
            co_return count;
        if (stopRequested(run, name))
            co_return std::nullopt; // the transactions committed before stay
    }
}

} // namespace imports
