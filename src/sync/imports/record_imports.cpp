/*
 * Downloads schools, agreements, packages, the per-person records and the lookup lists into local
 * tables. Each import gives importAnswer a request lambda and an ElementRows that turns every
 * answer element into SQL through rows.add: records<T> hands over a typed struct, while rawRecords
 * reads the named JSON fields and passes their values in the order listed, which the code binds
 * straight to the placeholders. importList fills ImportOptions with the body reading and the
 * empty-answer choice and awaits the result. The school import collects every element and writes
 * only in its after hook. The medical-condition lookup reads the local schools and asks once for
 * each.
 */
#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <memory>

using namespace imports;

// Schools, packages, the per-person records of the staff screens and the
// lookup lists: one request and one batch each (the medical-condition lookup
// one per school).

namespace {

// The token is read each time the request lambda runs, not when the import is set up, so each
// request sends the token held at that moment.
QString appToken()
{
    return FFAppState::instance().token();
}

// Every request in this file asks for its answer as arrayInParts.
constexpr AnswerForm kParts = AnswerForm::arrayInParts;

// One request, its answer in one transaction.
QCoro::Task<void> importList(SyncRun &run, QString name, ImportRequest request, EmptyAnswer empty, ElementRows rows,
    BodyReading reading = BodyReading::strict)
{
    // Only reading and empty are set here; every other option, such as commitEvery, keeps its
    // default.
    ImportOptions options;
    options.reading = reading;
    options.empty = empty;
    // The optional count importAnswer returns is dropped, so a caller of importList cannot tell an
    // empty answer, a full one and a failed one apart.
    QCoro::Task<std::optional<qsizetype>> imported
        = importAnswer(run, std::move(name), std::move(request), options, std::move(rows));
    co_await imported;
}

// The columns follow the field list of importEmergencyContacts, whose five values are bound
// unchanged.
const UploadRow kEmergencyContact("EmergencyContact",
    { "EmergencyContactId", "PersonId", "ContactName", "Relation", "Phone" }, { "EmergencyContactId" });
// Keyed on the pair, in the same order as the two id fields importMedicalConditions reads and
// binds.
const UploadRow kMedicalCondition("MedicalCondition", { "PersonId", "MedicalId" }, { "PersonId", "MedicalId" });

} // namespace

// Uses EmptyAnswer::write, where the gender, prospect-source and client-person imports use skip.
QCoro::Task<void> importAgreement(SyncRun &run, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importAgreement"),
        [=] { return ApiGetAgreementsCall::call(appToken(), sinceKey(lastSync, true), kParts); }, EmptyAnswer::write,
        records<ApiAgreementStruct>([](ImportRows &rows, const ApiAgreementStruct &a) {
            // The six bound values follow the column list in order, from the reference through to
            // the payer's email address.
            rows.add("REPLACE INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, "
                     "PayerEmail) VALUES (?, ?, ?, ?, ?, ?)",
                { a.agreementReference(), a.agreementStartDate(), a.payerFirstName(), a.payerLastName(),
                    a.payerMobileNumber(), a.payerEmailAddress() });
        }));
}

// The query comes from clientPersonQuery and not sinceKey; each link stores the record's role() as
// RoleId.
QCoro::Task<void> importClientPerson(SyncRun &run, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importClientPerson"),
        [=] { return ApiGetClientPersonsCall::call(appToken(), clientPersonQuery(lastSync), kParts); },
        EmptyAnswer::skip, records<ApiClientPersonStruct>([](ImportRows &rows, const ApiClientPersonStruct &l) {
            rows.add("REPLACE INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (?, ?, ?)",
                { l.clientId(), l.personId(), l.role() });
        }));
}

namespace {

// The schools are all read before any is written: a school the server no
// longer lists goes first, and the clean-up then takes what hangs on it.
ElementRows schoolRows()
{
    // Shared, so the element callback and the after hook, held as separate lambdas in ElementRows,
    // fill and read the same list, which lives as long as either of them.
    auto schools = std::make_shared<std::vector<ApiClientStruct>>();
    ElementRows rows
        = records<ApiClientStruct>([schools](ImportRows &, const ApiClientStruct &s) { schools->push_back(s); });
    // Runs once every element has been read; whole reports whether any was skipped.
    rows.after = [schools](ImportRows &out, bool whole) {
        // Not when an element was skipped: its school may be one of those still listed.
        if (!schools->empty() && whole) {
            // Removes repeats before the JSON list is built: ids 4, 7, 4 give [4,7].
            QSet<qint64> seen;
            QJsonArray ids;
            for (const ApiClientStruct &s : *schools)
                if (!seen.contains(s.clientId())) {
                    seen.insert(s.clientId());
                    ids.append(s.clientId());
                }
            // json_each turns the JSON array into rows of value, so every Client row whose id is
            // missing from it is deleted. With local schools 3, 4 and 7 and an answer of [4,7],
            // school 3 goes. Because of the empty check above, an empty answer never clears the
            // table.
            out.add("DELETE FROM Client WHERE ClientId NOT IN (SELECT value FROM json_each(?))",
                { QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)) });
        }
        // Written after the delete, and also when whole is false; allowOvertraining is stored as 1
        // or 0.
        for (const ApiClientStruct &s : *schools)
            out.add("INSERT OR REPLACE INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, ?, ?)",
                { s.clientId(), s.clientName(), s.allowOvertraining() ? 1 : 0 });
    };
    return rows;
}

} // namespace

// Sends no last-sync key: the delete in schoolRows treats every school the answer leaves out as
// gone, so each run must fetch the full list.
QCoro::Task<void> importClients(SyncRun &run)
{
    return importList(
        run, QStringLiteral("importClients"), [] { return ApiGetClientsCall::call(appToken(), kParts); },
        EmptyAnswer::write, schoolRows());
}

// Uses the token passed in by the runner, not appToken(). The raw JSON element is not used; the
// five values are bound as they are.
QCoro::Task<void> importEmergencyContacts(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importEmergencyContacts"),
        [=] { return ApiGetEmergencyContactCall::call(token, changedSinceQuery(lastSync), kParts); },
        EmptyAnswer::write,
        rawRecords({ { "emergencyContactId", RawNeed::id }, { "forPersonId", RawNeed::id },
                       { "contactName", RawNeed::required }, { "relation", RawNeed::optional },
                       { "phoneNumber", RawNeed::required } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add(kEmergencyContact.replace(), values);
            }));
}

// Asks only for current grades; the since key is appended after "?iscurrent=true", with false as
// its second argument.
QCoro::Task<void> importGrades(SyncRun &run, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importGrades"),
        [=] {
            return ApiGetGradesCall::call(
                appToken(), QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false), kParts);
        },
        EmptyAnswer::write, records<ApiGradePersonStruct>([](ImportRows &rows, const ApiGradePersonStruct &g) {
            // One grade per person and style: a later record of the same style wins.
            rows.add("DELETE FROM Grade WHERE PersonId = ? AND Style = ?", { g.personId(), g.clientStyleName() });
            rows.add("REPLACE INTO Grade (PersonId, GradeId, Description, Style) VALUES (?, ?, ?, ?)",
                { g.personId(), g.gradeId(), g.gradeName(), g.clientStyleName() });
        }));
}

// personId and interestName are bound to PersonId and Description in that order.
QCoro::Task<void> importInterests(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importInterests"),
        [=] { return ApiGetInterestsCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::write,
        rawRecords({ { "personId", RawNeed::id }, { "interestName", RawNeed::required } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("REPLACE INTO Interest (PersonId, Description) VALUES (?, ?)", values);
            }));
}

// expiryDate is optional, so ExpiryDate may be written as null.
QCoro::Task<void> importLicences(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importLicences"),
        [=] {
            return ApiGetLicencesCall::call(
                token, QStringLiteral("?iscurrent=true") + sinceKey(lastSync, false), kParts);
        },
        EmptyAnswer::write,
        rawRecords(
            { { "personId", RawNeed::id }, { "licenceName", RawNeed::required }, { "expiryDate", RawNeed::optional } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add("REPLACE INTO Licence (PersonId, Description, ExpiryDate) VALUES (?, ?, ?)", values);
            }));
}

// Keys and values are written as GenderId and Description; an empty answer is skipped.
QCoro::Task<void> importLookupGender(SyncRun &run)
{
    return importList(
        run, QStringLiteral("importLookupGender"), [=] { return ApiGetLookupGenderCall::call(appToken(), kParts); },
        EmptyAnswer::skip, records<ApiLookupKeyValueStruct>([](ImportRows &rows, const ApiLookupKeyValueStruct &g) {
            rows.add(
                "INSERT OR REPLACE INTO LookupGender (GenderId, Description) VALUES (?, ?)", { g.key(), g.value() });
        }));
}

// Relies on the Client table that importClients fills earlier in the runner's order. Every
// school's answer goes through its own importAnswer under the same name.
QCoro::Task<void> importLookupMedicalCondition(SyncRun &run)
{
    const QString name = QStringLiteral("importLookupMedicalCondition");
    // Checked before the database read, so a stopped run does not even query the local schools.
    if (stopRequested(run, name))
        co_return;
    // The rows come from the local database, not the server.
    QCoro::Task<QList<GetClientsRow>> read = SQLiteManager::instance().getClients(0);
    const QList<GetClientsRow> schools = co_await read;
    ImportOptions options;
    options.empty = EmptyAnswer::skip; // a school without any: on with the next
    for (const GetClientsRow &school : schools) {
        // The id is read by column name; toLongLong gives 0 when the value is missing or not a
        // number.
        const qint64 clientId = school.value(QStringLiteral("ClientId")).toLongLong();
        QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
            run, name, [clientId] { return ApiGetLookupMedicalCall::call(clientId, appToken(), kParts); }, options,
            records<ApiLookupMedicalStruct>([clientId](ImportRows &rows, const ApiLookupMedicalStruct &c) {
                // Filed under the local school asked, whatever the record's own school.
                rows.add("INSERT OR REPLACE INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) "
                         "VALUES (?, ?, ?)",
                    { clientId, c.id(), c.name() });
            }));
        // A failed school (or a stop) ends the import: the schools after it are not asked.
        if (!co_await imported)
            co_return;
    }
}

// The two id values, person then condition, are bound straight to kMedicalCondition.
QCoro::Task<void> importMedicalConditions(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importMedicalConditions"),
        [=] { return ApiGetMedicalConditionsCall::call(token, changedSinceQuery(lastSync), kParts); },
        EmptyAnswer::write,
        rawRecords({ { "personId", RawNeed::id }, { "medicalConditionId", RawNeed::id } },
            [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                rows.add(kMedicalCondition.replace(), values);
            }));
}

// weeklyLimit and monthlyLimit go into WeeklySessions and MonthlySessions.
QCoro::Task<void> importPackages(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importPackages"),
        [=] { return ApiGetPackagesCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::write,
        records<ApiPackageStruct>([](ImportRows &rows, const ApiPackageStruct &p) {
            rows.add("REPLACE INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (?, ?, ?, ?)",
                { p.id(), p.name(), p.weeklyLimit(), p.monthlyLimit() });
        }));
}

QCoro::Task<void> importPackagePerson(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    // The package imports read a body that is not JSON as an empty list.
    return importList(
        run, QStringLiteral("importPackagePerson"),
        [=] { return ApiGetPackagePersonCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::skip,
        records<ApiPackagePersonStruct>([](ImportRows &rows, const ApiPackagePersonStruct &m) {
            // An active link is inserted with INSERT OR IGNORE, leaving any existing row as it is,
            // and an inactive one deletes the pair. For example, person 5 and package 2 marked
            // inactive removes just that link.
            if (m.isActive())
                rows.add("INSERT OR IGNORE INTO PackagePerson (PersonId, PackageId) VALUES (?, ?)",
                    { m.personId(), m.packageId() });
            else
                rows.add(
                    "DELETE FROM PackagePerson WHERE PersonId = ? AND PackageId = ?", { m.personId(), m.packageId() });
        }),
        BodyReading::lenient);
}

// Links are only added here, with INSERT OR IGNORE; nothing in this import deletes one.
QCoro::Task<void> importPackageSession(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importPackageSession"),
        [=] { return ApiGetPackageSessionCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::write,
        records<ApiPackageSessionStruct>([](ImportRows &rows, const ApiPackageSessionStruct &l) {
            rows.add("INSERT OR IGNORE INTO PackageSession (SessionId, PackageId) VALUES (?, ?)",
                { l.sessionId(), l.packageId() });
        }),
        BodyReading::lenient);
}

QCoro::Task<void> importProspectSource(SyncRun &run)
{
    return importList(
        run, QStringLiteral("importProspectSource"), [=] { return ApiGetProspectSourceCall::call(appToken(), kParts); },
        EmptyAnswer::skip, records<ApiProspectSourceStruct>([](ImportRows &rows, const ApiProspectSourceStruct &s) {
            // No school (or 0): a source of every school.
            const QVariant clientId = s.clientId() == 0 ? QVariant() : QVariant(s.clientId());
            rows.add("INSERT OR REPLACE INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (?, ?, ?)",
                { s.sourceId(), clientId, s.name() });
        }));
}

// availableToClientId is stored as ClientId, and sortOrder as SortOrder.
QCoro::Task<void> importProspectStage(SyncRun &run)
{
    return importList(
        run, QStringLiteral("importProspectStage"), [=] { return ApiGetProspectStageCall::call(appToken(), kParts); },
        EmptyAnswer::write, records<ApiProspectStageStruct>([](ImportRows &rows, const ApiProspectStageStruct &s) {
            rows.add("REPLACE INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (?, ?, ?, ?)",
                { s.stageId(), s.availableToClientId(), s.name(), s.sortOrder() });
        }));
}

namespace {

// A tag marked inactive is removed; one without a colour is black.
void tagRow(ImportRows &rows, const QVariantList &values, const QJsonValue &element, qsizetype i)
{
    // Read from the raw element because the check must tell a missing or null isActive, which
    // keeps the tag, apart from false.
    const QJsonValue active = element.toObject().value(QStringLiteral("isActive"));
    // A value such as "yes" or 1 skips element i with a reason and writes nothing for it.
    if (!active.isBool() && !active.isNull() && !active.isUndefined())
        return rows.skip(i, QStringLiteral("\"isActive\" is not true or false"));
    if (active.isBool() && !active.toBool())
        return rows.add("DELETE FROM Tag WHERE PersonId = ? AND Description = ?", { values.at(0), values.at(1) });
    // Only a null colour becomes "#000000"; any colour given is kept as it is.
    const QVariant colour = values.at(2).isNull() ? QVariant(QStringLiteral("#000000")) : values.at(2);
    rows.add(
        "REPLACE INTO Tag (PersonId, Description, Colour) VALUES (?, ?, ?)", { values.at(0), values.at(1), colour });
}

} // namespace

// Field order fixes tagRow's indexes: 0 person, 1 name, 2 colour.
QCoro::Task<void> importTags(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    return importList(
        run, QStringLiteral("importTags"),
        [=] { return ApiGetTagsCall::call(token, sinceKey(lastSync, true), kParts); }, EmptyAnswer::skip,
        rawRecords({ { "personId", RawNeed::id }, { "tagName", RawNeed::required },
                       { "tagColour", RawNeed::optional }, { "isActive", RawNeed::optional } },
            tagRow));
}
