#include "api/add_api_person.h"
#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

using namespace imports;

namespace {

// A person the device changed and has not uploaded yet keeps its own row.
constexpr const char *kPersonSql
    = "INSERT OR REPLACE INTO Person (PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, "
      "EmailOptIn, Phone, PhoneOptIn, AgreementNo, DateAdded, DateLeft, Source, Status, ImageUrl, PhotoConsent, "
      "MissedPayment, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19 "
      "WHERE NOT EXISTS (SELECT 1 FROM Person WHERE PersonId = ?1 AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")";
constexpr const char *kBarcodeSql = "REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)";

} // namespace

namespace {

// A person's row and one per barcode, for each readable element.
void personRows(ImportRows &rows, const JsonArrayParts &body)
{
    body.forEach([&](qsizetype i, const QJsonValue &v) {
        const std::optional<ApiPersonStruct> p = readTyped<ApiPersonStruct>(rows.skipped, i, v);
        if (!p)
            return;
        rows.add(kPersonSql, apiPersonRow(*p));
        const qint64 personId = p->personId();
        for (const QString &code : p->barcodes())
            rows.add(kBarcodeSql, { personId, code });
    });
}

} // namespace

QCoro::Task<void> importPerson(SyncRun &run, std::optional<QString> lastSync, int track)
{
    const QString name = QStringLiteral("importPerson");
    if (stopRequested(run, name))
        co_return;
    for (int page = 1;; ++page) {
        QString query = QStringLiteral("?personroles=499423&page=") + QString::number(page);
        // Track 4 always asks for everyone.
        if (track < 4)
            query += sinceKey(lastSync, false);
        QCoro::Task<ApiCallResponse> call
            = ApiGetPersonCall::call(FFAppState::instance().token(), query, AnswerForm::arrayInParts);
        ApiCallResponse response = co_await call;
        if (!response.succeeded()) {
            noteFailedRequest(run, name, response);
            co_return; // the pages committed before stay
        }
        if (stopRequested(run, name))
            co_return;
        AnswerArray body = takeBodyArray(response, name);
        // The page is full by what the server sent, so a skipped element never ends the paging early.
        const bool full = body->size() == kPersonPageSize;
        QCoro::Task<void> committed = writeRows(run, name, std::move(body), personRows);
        co_await committed;
        if (!full)
            co_return;
    }
}

QCoro::Task<void> importPersonCrossTraining(SyncRun &run, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importPersonCrossTraining");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetPersonCrossTrainingCall::call(
        FFAppState::instance().token(), sinceKey(lastSync, true), AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    AnswerArray body = takeBodyArray(response, name);
    QCoro::Task<void> committed = writeRows(run, name, std::move(body), personRows);
    co_await committed;
}
