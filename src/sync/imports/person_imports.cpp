#include "api/add_api_person.h"
#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

using namespace imports;

namespace {

const UploadRow kPerson("Person",
    { "PersonId", "RoleId", "FirstName", "Surname", "DateOfBirth", "GenderId", "Email", "EmailOptIn", "Phone",
        "PhoneOptIn", "AgreementNo", "DateAdded", "DateLeft", "Source", "Status", "ImageUrl", "PhotoConsent",
        "MissedPayment" },
    { "PersonId" });
constexpr const char *kBarcodeSql = "REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)";

// A person's row and one per barcode, for each readable element.
ElementRows personRows()
{
    return records<ApiPersonStruct>([](ImportRows &rows, const ApiPersonStruct &p) {
        QVariantList person = apiPersonRow(p);
        person.removeLast(); // its row state: written by the statement
        rows.add(kPerson.replace(), person);
        for (const QString &code : p.barcodes())
            rows.add(kBarcodeSql, { p.personId(), code });
    });
}

} // namespace

QCoro::Task<void> importPerson(SyncRun &run, std::optional<QString> lastSync, int track)
{
    for (int page = 1;; ++page) {
        const QString query = personPageQuery(page, lastSync, track);
        QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
            run, QStringLiteral("importPerson"),
            [query] { return ApiGetPersonCall::call(FFAppState::instance().token(), query, AnswerForm::arrayInParts); },
            {}, personRows());
        // The page is full by what the server sent, so a skipped element never ends the paging early;
        // a failed page ends it, and the pages committed before stay.
        const std::optional<qsizetype> sent = co_await imported;
        if (sent != kPersonPageSize)
            co_return;
    }
}

QCoro::Task<void> importPersonCrossTraining(SyncRun &run, std::optional<QString> lastSync)
{
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importPersonCrossTraining"),
        [lastSync] {
            return ApiGetPersonCrossTrainingCall::call(
                FFAppState::instance().token(), sinceKey(lastSync, true), AnswerForm::arrayInParts);
        },
        {}, personRows());
    co_await imported;
}
