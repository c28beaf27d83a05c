#include "api/endpoints/import_calls.h"
#include "api/endpoints/upload_calls.h"
#include "db/rows/upload_rows.h"
#include "db/sqlite_manager.h"
#include "sync/imports/import_steps.h"
#include "sync/sync_logging.h"
#include "sync/uploads/lost_creates.h"
#include "sync/uploads/upload_state.h"
#include "sync/uploads/upload_steps.h"

#include <QDebug>
#include <QFuture>

namespace {

// The server's id replaces the temporary one everywhere a person's records
// hang on it, all or nothing: a half-done rewrite would strand records under
// an id nobody knows and send the person again.
QCoro::Task<void> rewritePersonId(qint64 oldId, qint64 newId)
{
    QFuture<void> done = SQLiteManager::instance().transaction([oldId, newId](SqliteDatabase &db) {
        const QVariantList ids{newId, oldId};
        // When the server's copy is here already (imported meanwhile) it
        // stands and the local copy goes.
        db.execute("UPDATE OR IGNORE Person SET PersonId = ?, "
                   "SyncComplete = CASE WHEN SyncComplete = 2 THEN 1 ELSE SyncComplete END WHERE PersonId = ?",
                   ids);
        db.execute("DELETE FROM Person WHERE PersonId = ?", {oldId});
        db.execute("UPDATE OR IGNORE PersonNew SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("DELETE FROM PersonNew WHERE PersonId = ?", {oldId});
        // The person's own records still wait for upload and win over an
        // imported row with the same key.
        db.execute("UPDATE OR REPLACE Appointment SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("UPDATE OR REPLACE Attendance SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("UPDATE OR REPLACE EmergencyContact SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("UPDATE OR REPLACE MedicalCondition SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("UPDATE OR REPLACE SessionPerson SET PersonId = ? WHERE PersonId = ?", ids);
        db.execute("UPDATE OR REPLACE StudentNote SET PersonId = ? WHERE PersonId = ?", ids);
    });
    co_await done;
}

// The natural key of a new person: names, date of birth and contact.
bool isThePerson(const QJsonObject &record, const LocalStudentsRow &row)
{
    using namespace lost_creates;
    return sameText(record.value(QLatin1String("firstName")), row.firstName())
        && sameText(record.value(QLatin1String("lastName")), row.surname())
        && sameDate(record.value(QLatin1String("dateOfBirth")), row.dateOfBirth())
        && sameText(record.value(QLatin1String("emailAddress")), row.email())
        && samePhone(record.value(QLatin1String("phoneNumber")), row.phone());
}

} // namespace

QCoro::Task<void> uploadPerson(SyncRun &run, QString token)
{
    QCoro::Task<LostCreates> earlier = LostCreates::before(
        "SELECT PersonId FROM Person WHERE SyncComplete = 2 AND PersonId < 0", QStringLiteral("uploadPerson"),
        lost_creates::fetchPages(
            [token, lastSync = run.lastSync](int page) {
                // Every person changed since the last complete run, whatever the run's track.
                return ApiGetPersonCall::call(token, personPageQuery(page, lastSync, 1));
            },
            kPersonPageSize));
    LostCreates lost = co_await earlier;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::Person);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalStudentsRow>> selected = SQLiteManager::instance().localStudents();
    const QList<LocalStudentsRow> rows = co_await selected;
    run.throwIfCancelled();

    for (const LocalStudentsRow &row : rows) {
        const qint64 localId = row.personId();
        QCoro::Task<LostCreates::Lookup> looked = lost.check(run, QString::number(localId),
            [row](const QJsonObject &record) { return isThePerson(record, row); });
        const LostCreates::Lookup found = co_await looked;
        if (found.verdict == LostCreates::Verdict::Wait)
            continue;
        const QJsonValue serverId = found.record.value(QLatin1String("personId"));
        if (found.verdict == LostCreates::Verdict::Adopt && serverId.isDouble() && serverId.toInteger() > 0) {
            QCoro::Task<void> rewritten = rewritePersonId(localId, serverId.toInteger());
            co_await rewritten;
            continue;
        }
        std::optional<QString> dateOfBirth = row.dateOfBirth();
        if (dateOfBirth && dateOfBirth->isEmpty())
            dateOfBirth.reset();
        QCoro::Task<ApiCallResponse> call = ApiPostPersonCall::call(
                row.clientId(), dateOfBirth, row.email(), row.firstName(), row.genderId(),
                row.surname().value_or(QString()), row.phone(), row.emailOptIn() == 1, row.phoneOptIn() == 1,
                row.photoConsent() == 1, row.roleId(), row.sourceId(), row.stageId(), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();

        switch (classifyAnswer(response)) {
        case UploadAnswer::Accepted: {
            const std::optional<qint64> serverId = positiveIdFromText(response.bodyText());
            if (!serverId) {
                // Without a usable id the person stays at 2 and goes up again.
                qCDebug(lcSync).noquote() << QStringLiteral("uploadPerson: the answer holds no person id");
                run.markFailure(QStringLiteral("uploadPerson got no person id"));
                break;
            }
            QCoro::Task<void> rewritten = rewritePersonId(localId, *serverId);
            co_await rewritten;
            break;
        }
        case UploadAnswer::Refused: {
            QCoro::Task<void> refused =
                    executeStatement("UPDATE Person SET SyncComplete = 400 WHERE PersonId = ? AND SyncComplete = 2",
                                     {localId});
            co_await refused;
            break;
        }
        case UploadAnswer::Undecided:
            noteUndecided(run, QStringLiteral("uploadPerson"), response);
            break;
        }
    }
}
