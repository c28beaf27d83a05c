#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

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

// The answer of a single-request import, or nullopt when the import ends
// here (failed request, stop flag). Throws when the body is not an array.
std::optional<QJsonArray> answerOf(SyncRun &run, const QString &name, const ApiCallResponse &response)
{
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        return std::nullopt;
    }
    if (stopRequested(run, name))
        return std::nullopt;
    return bodyArray(response, name);
}

// The package imports read a body that is not JSON as an empty list. An
// empty body is how a server says "no packages", so the run stays complete;
// any other text still logs no time, since what the server meant to send
// was not read.
std::optional<QJsonArray> lenientAnswerOf(SyncRun &run, const QString &name, const ApiCallResponse &response)
{
    if (!response.succeeded()) {
        qDebug().noquote() << name + QStringLiteral(" failed");
        noteFailedRequest(run, name, response);
        return std::nullopt;
    }
    if (stopRequested(run, name))
        return std::nullopt;
    if (!response.jsonBody) {
        // The bytes, not the decoded text: bytes that do not decode are not empty.
        const bool empty = !response.httpResponse || response.httpResponse->bodyBytes.trimmed().isEmpty();
        if (!empty)
            run.markFailure(name + QStringLiteral(" got a body that is not JSON"));
        return QJsonArray();
    }
    return bodyArray(response, name);
}

// Appends one statement per element through `each`, testing the stop flag
// before each, then commits. False when stopped (nothing committed).
template <typename T, typename F>
QCoro::Task<bool> commitEach(SyncRun &run, QString name, std::vector<T> records, F each)
{
    ImportBatch batch;
    for (const T &r : records) {
        if (stopRequested(run, name))
            co_return false;
        each(batch, r);
    }
    if (stopRequested(run, name))
        co_return false;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
    co_return true;
}

enum class EmptyAnswer { commit, skip };

// The common shape of a list import: the stop test, the request, the answer
// check, then every typed record through `each` in one committed batch.
template <typename T, typename Request, typename F>
QCoro::Task<void> importRecords(SyncRun &run, QString name, Request request, EmptyAnswer empty, F each)
{
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = request();
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body || (empty == EmptyAnswer::skip && body->isEmpty()))
        co_return;
    QCoro::Task<bool> done = commitEach(run, name, readTyped<T>(run, name, *body), std::move(each));
    co_await done;
}

} // namespace

QCoro::Task<void> importAgreement(SyncRun &run, std::optional<QString> lastSync)
{
    return importRecords<ApiAgreementStruct>(
        run, QStringLiteral("importAgreement"),
        [=] { return ApiGetAgreementsCall::call(appToken(), sinceKey(lastSync, true)); }, EmptyAnswer::commit,
        [](ImportBatch &batch, const ApiAgreementStruct &a) {
            batch.add("REPLACE INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, "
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
        [=] { return ApiGetClientPersonsCall::call(appToken(), sinceKey(lastSync, true, "editedSince")); },
        EmptyAnswer::skip,
        [](ImportBatch &batch, const ApiClientPersonStruct &l) {
            batch.add("REPLACE INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (?, ?, ?)",
                { l.clientId(), l.personId(), l.role() });
        });
}

QCoro::Task<void> importClients(SyncRun &run)
{
    const QString name = QStringLiteral("importClients");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetClientsCall::call(appToken());
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body)
        co_return;
    const std::vector<ApiClientStruct> schools = readTyped<ApiClientStruct>(run, name, *body);
    ImportBatch batch;
    // A school the server no longer lists goes; the clean-up then takes what hangs on it.
    // Not when an element was skipped: its school may be one of those still listed.
    if (!schools.empty() && qsizetype(schools.size()) == body->size()) {
        QSet<qint64> seen;
        QJsonArray ids;
        for (const ApiClientStruct &s : schools)
            if (!seen.contains(s.clientId())) {
                seen.insert(s.clientId());
                ids.append(s.clientId());
            }
        batch.add("DELETE FROM Client WHERE ClientId NOT IN (SELECT value FROM json_each(?))",
            { QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)) });
    }
    for (const ApiClientStruct &s : schools) {
        if (stopRequested(run, name))
            co_return;
        batch.add("INSERT OR REPLACE INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, ?, ?)",
            { s.clientId(), s.clientName(), s.allowOvertraining() ? 1 : 0 });
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importEmergencyContacts(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importEmergencyContacts");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetEmergencyContactCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body)
        co_return;
    ImportBatch batch;
    for (qsizetype i = 0; i < body->size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values = rawValues(run, name, *body, i,
            { { "emergencyContactId", RawNeed::id }, { "forPersonId", RawNeed::id },
                { "contactName", RawNeed::required }, { "relation", RawNeed::optional },
                { "phoneNumber", RawNeed::required } });
        if (!values)
            continue;
        batch.add("INSERT OR REPLACE INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, "
                  "Phone, SyncComplete) SELECT ?1, ?2, ?3, ?4, ?5, 1 WHERE NOT EXISTS (SELECT 1 FROM "
                  "EmergencyContact WHERE EmergencyContactId = ?1 AND SyncComplete IN " ROSTELA_WAITING_STATES ")",
            std::move(*values));
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importGrades(SyncRun &run, std::optional<QString> lastSync)
{
    return importRecords<ApiGradePersonStruct>(
        run, QStringLiteral("importGrades"),
        [=] {
            return ApiGetGradesCall::call(appToken(), QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false));
        },
        EmptyAnswer::commit,
        [](ImportBatch &batch, const ApiGradePersonStruct &g) {
            // One grade per person and style: a later record of the same style wins.
            batch.add("DELETE FROM Grade WHERE PersonId = ? AND Style = ?", { g.personId(), g.clientStyleName() });
            batch.add("REPLACE INTO Grade (PersonId, GradeId, Description, Style) VALUES (?, ?, ?, ?)",
                { g.personId(), g.gradeId(), g.gradeName(), g.clientStyleName() });
        });
}

QCoro::Task<void> importInterests(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importInterests");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetInterestsCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body)
        co_return;
    ImportBatch batch;
    for (qsizetype i = 0; i < body->size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values
            = rawValues(run, name, *body, i, { { "personId", RawNeed::id }, { "interestName", RawNeed::required } });
        if (values)
            batch.add("REPLACE INTO Interest (PersonId, Description) VALUES (?, ?)", std::move(*values));
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importLicences(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importLicences");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call
        = ApiGetLicencesCall::call(token, QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body)
        co_return;
    ImportBatch batch;
    for (qsizetype i = 0; i < body->size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values = rawValues(run, name, *body, i,
            { { "personId", RawNeed::id }, { "licenceName", RawNeed::required }, { "expiryDate", RawNeed::optional } });
        if (values)
            batch.add("REPLACE INTO Licence (PersonId, Description, ExpiryDate) VALUES (?, ?, ?)", std::move(*values));
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importLookupGender(SyncRun &run)
{
    return importRecords<ApiLookupKeyValueStruct>(
        run, QStringLiteral("importLookupGender"), [=] { return ApiGetLookupGenderCall::call(appToken()); },
        EmptyAnswer::skip,
        [](ImportBatch &batch, const ApiLookupKeyValueStruct &g) {
            batch.add(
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
        QCoro::Task<ApiCallResponse> call = ApiGetLookupMedicalCall::call(clientId, appToken());
        const ApiCallResponse response = co_await call;
        // A failed school ends the import: the schools after it are not asked.
        const std::optional<QJsonArray> body = answerOf(run, name, response);
        if (!body)
            co_return;
        const std::vector<ApiLookupMedicalStruct> conditions = readTyped<ApiLookupMedicalStruct>(run, name, *body);
        if (conditions.empty())
            continue;
        QCoro::Task<bool> done
            = commitEach(run, name, conditions, [clientId](ImportBatch &batch, const ApiLookupMedicalStruct &c) {
                  // Filed under the local school asked, whatever the record's own school.
                  batch.add("INSERT OR REPLACE INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) "
                            "VALUES (?, ?, ?)",
                      { clientId, c.id(), c.name() });
              });
        if (!co_await done)
            co_return;
    }
}

QCoro::Task<void> importMedicalConditions(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importMedicalConditions");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetMedicalConditionsCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body)
        co_return;
    ImportBatch batch;
    for (qsizetype i = 0; i < body->size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values
            = rawValues(run, name, *body, i, { { "personId", RawNeed::id }, { "medicalConditionId", RawNeed::id } });
        if (!values)
            continue;
        batch.add("INSERT OR REPLACE INTO MedicalCondition (PersonId, MedicalId, SyncComplete) SELECT ?1, ?2, 1 "
                  "WHERE NOT EXISTS (SELECT 1 FROM MedicalCondition WHERE PersonId = ?1 AND MedicalId = ?2 "
                  "AND SyncComplete IN " ROSTELA_WAITING_STATES ")",
            std::move(*values));
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importPackages(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importRecords<ApiPackageStruct>(
        run, QStringLiteral("importPackages"),
        [=] { return ApiGetPackagesCall::call(token, sinceKey(lastSync, true)); }, EmptyAnswer::commit,
        [](ImportBatch &batch, const ApiPackageStruct &p) {
            batch.add("REPLACE INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (?, ?, ?, ?)",
                { p.id(), p.name(), p.weeklyLimit(), p.monthlyLimit() });
        });
}

QCoro::Task<void> importPackagePerson(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importPackagePerson");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetPackagePersonCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = lenientAnswerOf(run, name, response);
    if (!body || body->isEmpty())
        co_return;
    QCoro::Task<bool> done = commitEach(run, name, readTyped<ApiPackagePersonStruct>(run, name, *body),
        [](ImportBatch &batch, const ApiPackagePersonStruct &m) {
            if (m.isActive())
                batch.add("INSERT OR IGNORE INTO PackagePerson (PersonId, PackageId) VALUES (?, ?)",
                    { m.personId(), m.packageId() });
            else
                batch.add(
                    "DELETE FROM PackagePerson WHERE PersonId = ? AND PackageId = ?", { m.personId(), m.packageId() });
        });
    co_await done;
}

QCoro::Task<void> importPackageSession(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importPackageSession");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetPackageSessionCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = lenientAnswerOf(run, name, response);
    if (!body)
        co_return;
    QCoro::Task<bool> done = commitEach(run, name, readTyped<ApiPackageSessionStruct>(run, name, *body),
        [](ImportBatch &batch, const ApiPackageSessionStruct &l) {
            batch.add("INSERT OR IGNORE INTO PackageSession (SessionId, PackageId) VALUES (?, ?)",
                { l.sessionId(), l.packageId() });
        });
    co_await done;
}

QCoro::Task<void> importProspectSource(SyncRun &run)
{
    return importRecords<ApiProspectSourceStruct>(
        run, QStringLiteral("importProspectSource"), [=] { return ApiGetProspectSourceCall::call(appToken()); },
        EmptyAnswer::skip,
        [](ImportBatch &batch, const ApiProspectSourceStruct &s) {
            // No school (or 0): a source of every school.
            const QVariant clientId = s.clientId() == 0 ? QVariant() : QVariant(s.clientId());
            batch.add("INSERT OR REPLACE INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (?, ?, ?)",
                { s.sourceId(), clientId, s.name() });
        });
}

QCoro::Task<void> importProspectStage(SyncRun &run)
{
    return importRecords<ApiProspectStageStruct>(
        run, QStringLiteral("importProspectStage"), [=] { return ApiGetProspectStageCall::call(appToken()); },
        EmptyAnswer::commit,
        [](ImportBatch &batch, const ApiProspectStageStruct &s) {
            batch.add("REPLACE INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (?, ?, ?, ?)",
                { s.stageId(), s.availableToClientId(), s.name(), s.sortOrder() });
        });
}

QCoro::Task<void> importTags(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importTags");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetTagsCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    const std::optional<QJsonArray> body = answerOf(run, name, response);
    if (!body || body->isEmpty())
        co_return;
    ImportBatch batch;
    for (qsizetype i = 0; i < body->size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values = rawValues(run, name, *body, i,
            { { "personId", RawNeed::id }, { "tagName", RawNeed::required }, { "tagColour", RawNeed::optional },
                { "isActive", RawNeed::optional } });
        if (!values)
            continue;
        const QJsonValue active = body->at(i).toObject().value(QStringLiteral("isActive"));
        if (!active.isBool() && !active.isNull() && !active.isUndefined()) {
            noteSkippedElement(run, name, i, QStringLiteral("\"isActive\" is not true or false"));
            continue;
        }
        if (active.isBool() && !active.toBool()) {
            batch.add("DELETE FROM Tag WHERE PersonId = ? AND Description = ?", { values->at(0), values->at(1) });
            continue;
        }
        const QVariant colour = values->at(2).isNull() ? QVariant(QStringLiteral("#000000")) : values->at(2);
        batch.add("REPLACE INTO Tag (PersonId, Description, Colour) VALUES (?, ?, ?)",
            { values->at(0), values->at(1), colour });
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}
