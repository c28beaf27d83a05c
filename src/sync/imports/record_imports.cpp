#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"
#include "sync/sync_logging.h"

#include <QDebug>
#include <QJsonDocument>
#include <QSet>

using namespace imports;

// Schools, packages, the per-person records of the staff screens and the
// lookup lists: one request and one batch each (the medical-condition lookup
// one per school).

namespace {

QString appToken()
{
    return FFAppState::instance().token();
}

constexpr AnswerForm kParts = AnswerForm::arrayInParts;

// The answer of a single-request import, or null when the import ends
// here (failed request, stop flag). Throws when the body is not an array.
AnswerArray answerOf(SyncRun &run, const QString &name, ApiCallResponse &response)
{
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        return nullptr;
    }
    if (stopRequested(run, name))
        return nullptr;
    return takeBodyArray(response, name);
}

// The package imports read a body that is not JSON as an empty list. An
// empty body is how a server says "no packages", so the run stays complete;
// any other text still logs no time, since what the server meant to send
// was not read.
AnswerArray lenientAnswerOf(SyncRun &run, const QString &name, ApiCallResponse &response)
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

// Each typed record of the answer through `each`, in one transaction.
template <typename T, typename F> auto eachRecord(F each)
{
    return [each](ImportRows &rows, const JsonArrayParts &answer) {
        answer.forEach([&](qsizetype i, const QJsonValue &v) {
            if (const std::optional<T> r = readTyped<T>(rows.skipped, i, v))
                each(rows, *r);
        });
    };
}

// Each element's raw values (see rawValues) through `each`, in one transaction.
template <typename F> auto eachRaw(std::initializer_list<RawColumn> columns, F each)
{
    return [columns = std::vector<RawColumn>(columns), each](ImportRows &rows, const JsonArrayParts &answer) {
        answer.forEach([&](qsizetype i, const QJsonValue &v) {
            if (std::optional<QVariantList> values = rawValues(rows.skipped, i, v, columns))
                each(rows, *values, v);
        });
    };
}

enum class EmptyAnswer { commit, skip };

// The common shape of a list import: the stop test, the request, the answer
// check, then every element through `rows` in one transaction.
template <typename Request, typename F>
QCoro::Task<void> importList(SyncRun &run, QString name, Request request, EmptyAnswer empty, F rows)
{
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = request();
    ApiCallResponse response = co_await call;
    AnswerArray body = answerOf(run, name, response);
    if (!body || (empty == EmptyAnswer::skip && body->isEmpty()))
        co_return;
    QCoro::Task<void> committed = writeRows(run, name, std::move(body), std::move(rows));
    co_await committed;
}

template <typename T, typename Request, typename F>
QCoro::Task<void> importRecords(SyncRun &run, QString name, Request request, EmptyAnswer empty, F each)
{
    return importList(run, std::move(name), std::move(request), empty, eachRecord<T>(std::move(each)));
}

} // namespace

QCoro::Task<void> importAgreement(SyncRun &run, std::optional<QString> lastSync)
{
    return importRecords<ApiAgreementStruct>(
        run, QStringLiteral("importAgreement"),
        [=] { return ApiGetAgreementsCall::call(appToken(), sinceKey(lastSync, true), kParts); }, EmptyAnswer::commit,
        [](ImportRows &rows, const ApiAgreementStruct &a) {
            rows.add("REPLACE INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, "
                     "PayerEmail) VALUES (?, ?, ?, ?, ?, ?)",
                { a.agreementReference(), a.agreementStartDate(), a.payerFirstName(), a.payerLastName(),
                    a.payerMobileNumber(), a.payerEmailAddress() });
        });
}

QCoro::Task<void> importClientPerson(SyncRun &run, std::optional<QString> lastSync)
{
    // This endpoint spells its key with a capital S.
    return importRecords<ApiClientPersonStruct>(
        run, QStringLiteral("importClientPerson"),
        [=] { return ApiGetClientPersonsCall::call(appToken(), sinceKey(lastSync, true, "editedSince"), kParts); },
        EmptyAnswer::skip,
        [](ImportRows &rows, const ApiClientPersonStruct &l) {
            rows.add("REPLACE INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (?, ?, ?)",
                { l.clientId(), l.personId(), l.role() });
        });
}

QCoro::Task<void> importClients(SyncRun &run)
{
    return importList(
        run, QStringLiteral("importClients"), [] { return ApiGetClientsCall::call(appToken(), kParts); },
        EmptyAnswer::commit, [](ImportRows &rows, const JsonArrayParts &answer) {
            std::vector<ApiClientStruct> schools;
            answer.forEach([&](qsizetype i, const QJsonValue &v) {
                if (std::optional<ApiClientStruct> s = readTyped<ApiClientStruct>(rows.skipped, i, v))
                    schools.push_back(std::move(*s));
            });
            // A school the server no longer lists goes; the clean-up then takes what hangs on it.
            // Not when an element was skipped: its school may be one of those still listed.
            if (!schools.empty() && qsizetype(schools.size()) == answer.size()) {
                QSet<qint64> seen;
                QJsonArray ids;
                for (const ApiClientStruct &s : schools)
                    if (!seen.contains(s.clientId())) {
                        seen.insert(s.clientId());
                        ids.append(s.clientId());
                    }
                rows.add("DELETE FROM Client WHERE ClientId NOT IN (SELECT value FROM json_each(?))",
                    { QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)) });
            }
            for (const ApiClientStruct &s : schools)
                rows.add("INSERT OR REPLACE INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, ?, ?)",
                    { s.clientId(), s.clientName(), s.allowOvertraining() ? 1 : 0 });
        });
}

QCoro::Task<void> importEmergencyContacts(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importEmergencyContacts"),
        [=] { return ApiGetEmergencyContactCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::commit,
        eachRaw({ { "emergencyContactId", RawNeed::id }, { "forPersonId", RawNeed::id },
                    { "contactName", RawNeed::required }, { "relation", RawNeed::optional },
                    { "phoneNumber", RawNeed::required } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("INSERT OR REPLACE INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, "
                         "Relation, Phone, SyncComplete) SELECT ?1, ?2, ?3, ?4, ?5, 1 WHERE NOT EXISTS (SELECT 1 "
                         "FROM EmergencyContact WHERE EmergencyContactId = ?1 AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES
                         ")",
                    values);
            }));
}

QCoro::Task<void> importGrades(SyncRun &run, std::optional<QString> lastSync)
{
    return importRecords<ApiGradePersonStruct>(
        run, QStringLiteral("importGrades"),
        [=] {
            return ApiGetGradesCall::call(
                appToken(), QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false), kParts);
        },
        EmptyAnswer::commit,
        [](ImportRows &rows, const ApiGradePersonStruct &g) {
            // One grade per person and style: a later record of the same style wins.
            rows.add("DELETE FROM Grade WHERE PersonId = ? AND Style = ?", { g.personId(), g.clientStyleName() });
            rows.add("REPLACE INTO Grade (PersonId, GradeId, Description, Style) VALUES (?, ?, ?, ?)",
                { g.personId(), g.gradeId(), g.gradeName(), g.clientStyleName() });
        });
}

QCoro::Task<void> importInterests(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importInterests"),
        [=] { return ApiGetInterestsCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::commit,
        eachRaw({ { "personId", RawNeed::id }, { "interestName", RawNeed::required } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("REPLACE INTO Interest (PersonId, Description) VALUES (?, ?)", values);
            }));
}

QCoro::Task<void> importLicences(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importLicences"),
        [=] { return ApiGetLicencesCall::call(token, QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false), kParts); },
        EmptyAnswer::commit,
        eachRaw({ { "personId", RawNeed::id }, { "licenceName", RawNeed::required }, { "expiryDate", RawNeed::optional } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("REPLACE INTO Licence (PersonId, Description, ExpiryDate) VALUES (?, ?, ?)", values);
            }));
}

QCoro::Task<void> importLookupGender(SyncRun &run)
{
    return importRecords<ApiLookupKeyValueStruct>(
        run, QStringLiteral("importLookupGender"), [=] { return ApiGetLookupGenderCall::call(appToken(), kParts); },
        EmptyAnswer::skip,
        [](ImportRows &rows, const ApiLookupKeyValueStruct &g) {
            rows.add(
                "INSERT OR REPLACE INTO LookupGender (GenderId, Description) VALUES (?, ?)", { g.key(), g.value() });
        });
}

QCoro::Task<void> importLookupMedicalCondition(SyncRun &run)
{
    const QString name = QStringLiteral("importLookupMedicalCondition");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<QList<GetClientsRow>> read = SQLiteManager::instance().getClients(0);
    const QList<GetClientsRow> schools = co_await read;
    for (const GetClientsRow &school : schools) {
        if (stopRequested(run, name))
            co_return;
        const qint64 clientId = school.value(QStringLiteral("ClientId")).toLongLong();
        QCoro::Task<ApiCallResponse> call = ApiGetLookupMedicalCall::call(clientId, appToken(), kParts);
        ApiCallResponse response = co_await call;
        // A failed school ends the import: the schools after it are not asked.
        AnswerArray body = answerOf(run, name, response);
        if (!body)
            co_return;
        QCoro::Task<void> committed = writeRows(run, name, std::move(body),
            eachRecord<ApiLookupMedicalStruct>([clientId](ImportRows &rows, const ApiLookupMedicalStruct &c) {
                // Filed under the local school asked, whatever the record's own school.
                rows.add("INSERT OR REPLACE INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) "
                         "VALUES (?, ?, ?)",
                    { clientId, c.id(), c.name() });
            }));
        co_await committed;
    }
}

QCoro::Task<void> importMedicalConditions(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importMedicalConditions"),
        [=] { return ApiGetMedicalConditionsCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::commit,
        eachRaw({ { "personId", RawNeed::id }, { "medicalConditionId", RawNeed::id } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("INSERT OR REPLACE INTO MedicalCondition (PersonId, MedicalId, SyncComplete) SELECT ?1, ?2, 1 "
                         "WHERE NOT EXISTS (SELECT 1 FROM MedicalCondition WHERE PersonId = ?1 AND MedicalId = ?2 "
                         "AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")",
                    values);
            }));
}

QCoro::Task<void> importPackages(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importRecords<ApiPackageStruct>(
        run, QStringLiteral("importPackages"),
        [=] { return ApiGetPackagesCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::commit,
        [](ImportRows &rows, const ApiPackageStruct &p) {
            rows.add("REPLACE INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (?, ?, ?, ?)",
                { p.id(), p.name(), p.weeklyLimit(), p.monthlyLimit() });
        });
}

QCoro::Task<void> importPackagePerson(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importPackagePerson");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetPackagePersonCall::call(token, sinceKey(lastSync, true), kParts);
    ApiCallResponse response = co_await call;
    AnswerArray body = lenientAnswerOf(run, name, response);
    if (!body || body->isEmpty())
        co_return;
    QCoro::Task<void> committed = writeRows(run, name, std::move(body),
        eachRecord<ApiPackagePersonStruct>([](ImportRows &rows, const ApiPackagePersonStruct &m) {
            if (m.isActive())
                rows.add("INSERT OR IGNORE INTO PackagePerson (PersonId, PackageId) VALUES (?, ?)",
                    { m.personId(), m.packageId() });
            else
                rows.add(
                    "DELETE FROM PackagePerson WHERE PersonId = ? AND PackageId = ?", { m.personId(), m.packageId() });
        }));
    co_await committed;
}

QCoro::Task<void> importPackageSession(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importPackageSession");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetPackageSessionCall::call(token, sinceKey(lastSync, true), kParts);
    ApiCallResponse response = co_await call;
    AnswerArray body = lenientAnswerOf(run, name, response);
    if (!body)
        co_return;
    QCoro::Task<void> committed = writeRows(run, name, std::move(body),
        eachRecord<ApiPackageSessionStruct>([](ImportRows &rows, const ApiPackageSessionStruct &l) {
            rows.add("INSERT OR IGNORE INTO PackageSession (SessionId, PackageId) VALUES (?, ?)",
                { l.sessionId(), l.packageId() });
        }));
    co_await committed;
}

QCoro::Task<void> importProspectSource(SyncRun &run)
{
    return importRecords<ApiProspectSourceStruct>(
        run, QStringLiteral("importProspectSource"), [=] { return ApiGetProspectSourceCall::call(appToken(), kParts); },
        EmptyAnswer::skip,
        [](ImportRows &rows, const ApiProspectSourceStruct &s) {
            // No school (or 0): a source of every school.
            const QVariant clientId = s.clientId() == 0 ? QVariant() : QVariant(s.clientId());
            rows.add("INSERT OR REPLACE INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (?, ?, ?)",
                { s.sourceId(), clientId, s.name() });
        });
}

QCoro::Task<void> importProspectStage(SyncRun &run)
{
    return importRecords<ApiProspectStageStruct>(
        run, QStringLiteral("importProspectStage"), [=] { return ApiGetProspectStageCall::call(appToken(), kParts); },
        EmptyAnswer::commit,
        [](ImportRows &rows, const ApiProspectStageStruct &s) {
            rows.add("REPLACE INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (?, ?, ?, ?)",
                { s.stageId(), s.availableToClientId(), s.name(), s.sortOrder() });
        });
}

QCoro::Task<void> importTags(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importTags"),
        [=] { return ApiGetTagsCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::skip,
        [](ImportRows &rows, const JsonArrayParts &answer) {
            answer.forEach([&](qsizetype i, const QJsonValue &v) {
                std::optional<QVariantList> values = rawValues(rows.skipped, i, v,
                    { { "personId", RawNeed::id }, { "tagName", RawNeed::required },
                        { "tagColour", RawNeed::optional }, { "isActive", RawNeed::optional } });
                if (!values)
                    return;
                const QJsonValue active = v.toObject().value(QStringLiteral("isActive"));
                if (!active.isBool() && !active.isNull() && !active.isUndefined()) {
                    rows.skipped.add(i, QStringLiteral("\"isActive\" is not true or false"));
                    return;
                }
                if (active.isBool() && !active.toBool()) {
                    rows.add("DELETE FROM Tag WHERE PersonId = ? AND Description = ?", { values->at(0), values->at(1) });
                    return;
                }
                const QVariant colour = values->at(2).isNull() ? QVariant(QStringLiteral("#000000")) : values->at(2);
                rows.add("REPLACE INTO Tag (PersonId, Description, Colour) VALUES (?, ?, ?)",
                    { values->at(0), values->at(1), colour });
            });
        });
}
