#include "sync/imports/import_support.h"

#include "core/app_state.h"
#include "core/error_reporting.h"
#include "db/sqlite_manager.h"

#include <QJsonDocument>
#include <QTime>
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

void noteFailedRequest(SyncRun &run, const QString &import, const ApiCallResponse &response)
{
    run.markFailure(QStringLiteral("%1 answered %2").arg(import).arg(response.statusCode));
}

void noteSkippedElement(SyncRun &run, const QString &import, qsizetype index, const QString &why)
{
    ErrorReport report;
    report.className = QStringLiteral("ImportElementSkipped");
    // Index and reason only: the element itself holds people's details.
    report.message = QStringLiteral("%1: element %2 skipped: %3").arg(import).arg(index).arg(why);
    report.tags = QStringList { QStringLiteral("Sync") };
    report.customData.insert(QStringLiteral("import"), import);
    report.customData.insert(QStringLiteral("element"), qint64(index));
    reportError(report);
    run.markFailure(import + QStringLiteral(" skipped an element"));
}

AnswerArray takeBodyArray(ApiCallResponse &response, const QString &import)
{
    AnswerArray array = std::move(response.arrayBody);
    if (!array && response.jsonBody && response.jsonBody->isArray()) {
        // An array in another charset, decoded whole: read in parts as UTF-8 all the same.
        std::optional<JsonArrayParts> parts = JsonArrayParts::read(
            QJsonDocument(response.jsonBody->toArray()).toJson(QJsonDocument::Compact));
        if (parts)
            array = std::make_shared<const JsonArrayParts>(std::move(*parts));
    }
    response = ApiCallResponse();
    if (!array)
        throw std::runtime_error((import + QStringLiteral(": the answer is not a JSON array")).toStdString());
    return array;
}

AnswerArray emptyArray()
{
    static const AnswerArray empty = std::make_shared<const JsonArrayParts>(*JsonArrayParts::read("[]"));
    return empty;
}

void SkippedElements::report(SyncRun &run, const QString &import) const
{
    for (const auto &[index, why] : m_skipped)
        noteSkippedElement(run, import, index, why);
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
    if (std::optional<QString> why = notAnId("appointmentId", r.appointmentId))
        return why;
    const QList<ApiAttendeesStruct> attendees = r.attendees();
    for (qsizetype i = 0; i < attendees.size(); ++i)
        if (std::optional<QString> why = notAnId("personId", attendees.at(i).personId))
            return QStringLiteral("attendee %1: %2").arg(i).arg(*why);
    return std::nullopt;
}

std::optional<QString> keyIdProblem(const ApiAttendanceStruct &r)
{
    return firstOf({ notAnId("personId", r.personId), notAnId("sessionId", r.sessionId) });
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
    return notAnId("sessionId", r.sessionId);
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
        skipped.add(index, QStringLiteral("not an object"));
        return std::nullopt;
    }
    const QJsonObject o = element.toObject();
    QVariantList values;
    values.reserve(qsizetype(columns.size()));
    for (const RawColumn &c : columns) {
        const std::optional<QVariant> v = bindable(o.value(QLatin1String(c.key)));
        if (!v) {
            skipped.add(index, QStringLiteral("\"%1\" is not a value").arg(QLatin1String(c.key)));
            return std::nullopt;
        }
        if (c.need != RawNeed::optional && v->isNull()) {
            skipped.add(index, QStringLiteral("\"%1\" is missing").arg(QLatin1String(c.key)));
            return std::nullopt;
        }
        if (c.need == RawNeed::id) {
            // Whole numbers only: bindable() turns whole JSON numbers into integers.
            const std::optional<QString> why = v->typeId() == QMetaType::LongLong
                ? notAnId(c.key, v->toLongLong())
                : QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(c.key));
            if (why) {
                skipped.add(index, *why);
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
    m_db.execute(sql, values);
    ++m_count;
}

} // namespace imports
