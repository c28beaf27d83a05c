#include "api/endpoints/import_calls.h"
#include "api/endpoints/upload_calls.h"
#include "core/app_state.h"
#include "db/rows/upload_rows.h"
#include "db/sqlite_manager.h"
#include "db/sync_states.h"
#include "sync/imports/import_steps.h"
#include "sync/uploads/lost_creates.h"
#include "sync/uploads/upload_state.h"
#include "sync/uploads/upload_steps.h"

// The uploads whose answer only moves the row's state (the emergency contact
// also leaves on success: its server copy comes with the same run's import).

using lost_creates::pairKey;

namespace {

// The create of a row whose earlier attempt may have reached the server:
// true when it is done with here (the server's record adopted by
// `adoptSql`, or the row left waiting), false when it is to be sent.
QCoro::Task<bool> doneWithoutSending(SyncRun &run, LostCreates &lost, QString key,
    std::function<bool(const QJsonObject &)> matches, std::string adoptSql, QVariantList values)
{
    QCoro::Task<LostCreates::Lookup> looked = lost.check(run, std::move(key), std::move(matches));
    const LostCreates::Verdict verdict = (co_await looked).verdict;
    if (verdict == LostCreates::Verdict::Send)
        co_return false;
    if (verdict == LostCreates::Verdict::Adopt) {
        QCoro::Task<void> adopted = executeStatement(std::move(adoptSql), std::move(values));
        co_await adopted;
    }
    co_return true;
}

} // namespace

QCoro::Task<void> uploadAttendances(SyncRun &run, QString token)
{
    QCoro::Task<void> taken = updateSyncState(SyncTable::Attendance);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalAttendancesRow>> selected = SQLiteManager::instance().localAttendances();
    const QList<LocalAttendancesRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalAttendancesRow &row : rows) {
        QCoro::Task<ApiCallResponse> call = ApiPutAttendanceCall::call(
                row.attended() == 1, row.booked() == 1, row.personId(), row.sessionDate(), row.sessionId(), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        QCoro::Task<void> settled = settleRow(run, QStringLiteral("uploadAttendances"), response,
                                              "UPDATE Attendance SET SyncComplete = ? WHERE PersonId = ? "
                                              "AND SessionId = ? AND SessionDate = ? AND SyncComplete = 2",
                                              {row.personId(), row.sessionId(), row.sessionDate()});
        co_await settled;
    }
}

QCoro::Task<void> uploadSessionPerson(SyncRun &run, QString token)
{
    QCoro::Task<LostCreates> earlier = LostCreates::before(
        "SELECT PersonId || '|' || SessionId FROM SessionPerson WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2",
        QStringLiteral("uploadSessionPerson"),
        lost_creates::fetchOnce([token,
                                    query = sessionPersonsQuery(
                                        run.windowStart.value_or(QString()), run.windowEnd.value_or(QString()))] {
            return ApiGetSessionPersonCall::call(token, query);
        }));
    LostCreates lost = co_await earlier;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::SessionPerson);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalSessionPersonRow>> selected = SQLiteManager::instance().localSessionPerson();
    const QList<LocalSessionPersonRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalSessionPersonRow &row : rows) {
        // A booking: its person on its session.
        QCoro::Task<bool> done = doneWithoutSending(run, lost, pairKey(row.personId(), row.sessionId()),
            [row](const QJsonObject &r) {
                return lost_creates::sameId(r.value(QLatin1String("personId")), row.personId())
                    && lost_creates::sameId(r.value(QLatin1String("sessionId")), row.sessionId());
            },
            "UPDATE SessionPerson SET SyncComplete = 1 WHERE PersonId = ? AND SessionId = ? AND SyncComplete = 2",
            {row.personId(), row.sessionId()});
        if (co_await done)
            continue;
        QCoro::Task<ApiCallResponse> call = ApiPostSessionPersonCall::call(row.personId(), row.sessionId(), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadSessionPerson"), response,
                "UPDATE SessionPerson SET SyncComplete = ? WHERE PersonId = ? AND SessionId = ? AND SyncComplete = 2",
                {row.personId(), row.sessionId()});
        co_await settled;
    }
}

QCoro::Task<void> uploadEmergencyContacts(SyncRun &run, QString token)
{
    QCoro::Task<LostCreates> earlier
        = LostCreates::before("SELECT EmergencyContactId FROM EmergencyContact WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2",
            QStringLiteral("uploadEmergencyContacts"),
            lost_creates::fetchOnce([token, query = changedSinceQuery(run.lastSync)] {
                return ApiGetEmergencyContactCall::call(token, query);
            }));
    LostCreates lost = co_await earlier;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::EmergencyContact);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalEmergencyContactRow>> selected = SQLiteManager::instance().localEmergencyContact();
    const QList<LocalEmergencyContactRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalEmergencyContactRow &row : rows) {
        // A contact: its person, name, relation and telephone.
        QCoro::Task<bool> done = doneWithoutSending(run, lost, QString::number(row.emergencyContactId()),
            [row](const QJsonObject &r) {
                using namespace lost_creates;
                return sameId(r.value(QLatin1String("forPersonId")), row.personId())
                    && sameText(r.value(QLatin1String("contactName")), row.contactName())
                    && sameText(r.value(QLatin1String("relation")), row.relation())
                    && samePhone(r.value(QLatin1String("phoneNumber")), row.phone());
            },
            // As after an accepted upload: the server's copy comes with the import.
            "DELETE FROM EmergencyContact WHERE EmergencyContactId = ? AND SyncComplete = 2",
            {row.emergencyContactId()});
        if (co_await done)
            continue;
        QCoro::Task<ApiCallResponse> call =
                ApiPostEmergencyContactCall::call(row.contactName(), row.phone().value_or(QString()), row.personId(),
                                                  row.relation().value_or(QString()), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        if (classifyAnswer(response) == UploadAnswer::Accepted) {
            // A contact the device changed again meanwhile stays, so the change is not lost.
            QCoro::Task<void> deleted = executeStatement(
                    "DELETE FROM EmergencyContact WHERE EmergencyContactId = ? AND SyncComplete = 2",
                    {row.emergencyContactId()});
            co_await deleted;
            continue;
        }
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadEmergencyContacts"), response,
                "UPDATE EmergencyContact SET SyncComplete = ? WHERE EmergencyContactId = ? AND SyncComplete = 2",
                {row.emergencyContactId()});
        co_await settled;
    }
}

QCoro::Task<void> uploadMedicalConditions(SyncRun &run)
{
    QCoro::Task<LostCreates> earlier
        = LostCreates::before("SELECT PersonId || '|' || MedicalId FROM MedicalCondition WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2",
            QStringLiteral("uploadMedicalConditions"),
            lost_creates::fetchOnce([query = changedSinceQuery(run.lastSync)] {
                return ApiGetMedicalConditionsCall::call(FFAppState::instance().token(), query);
            }));
    LostCreates lost = co_await earlier;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::MedicalCondition);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalMedicalConditionRow>> selected = SQLiteManager::instance().localMedicalCondition();
    const QList<LocalMedicalConditionRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalMedicalConditionRow &row : rows) {
        // A condition: its person and the condition.
        QCoro::Task<bool> done = doneWithoutSending(run, lost, pairKey(row.personId(), row.medicalId()),
            [row](const QJsonObject &r) {
                return lost_creates::sameId(r.value(QLatin1String("personId")), row.personId())
                    && lost_creates::sameId(r.value(QLatin1String("medicalConditionId")), row.medicalId());
            },
            "UPDATE MedicalCondition SET SyncComplete = 1 WHERE PersonId = ? AND MedicalId = ? AND SyncComplete = 2",
            {row.personId(), row.medicalId()});
        if (co_await done)
            continue;
        QCoro::Task<ApiCallResponse> call =
                ApiPostMedicalConditionCall::call(row.medicalId(), row.personId(), FFAppState::instance().token());
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadMedicalConditions"), response,
                "UPDATE MedicalCondition SET SyncComplete = ? WHERE PersonId = ? AND MedicalId = ? AND SyncComplete = 2",
                {row.personId(), row.medicalId()});
        co_await settled;
    }
}

// The notes cannot be looked for at the server (no request reads them back,
// and a note's body carries no time of its own), so a note whose answer was
// lost is sent again: a note twice is better than a note lost.
QCoro::Task<void> uploadStudentNote(SyncRun &run, QString token)
{
    QCoro::Task<void> taken = updateSyncState(SyncTable::StudentNote);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalStudentNotesRow>> selected = SQLiteManager::instance().localStudentNotes();
    const QList<LocalStudentNotesRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalStudentNotesRow &row : rows) {
        QCoro::Task<ApiCallResponse> call =
                ApiPostStudentNoteCall::call(row.clientId(), row.note(), row.personId(), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadStudentNote"), response,
                "UPDATE StudentNote SET SyncComplete = ? WHERE PersonId = ? AND CreatedDate = ? AND SyncComplete = 2",
                {row.personId(), row.createdDate()});
        co_await settled;
    }
}

QCoro::Task<void> uploadSessionNote(SyncRun &run, QString token)
{
    QCoro::Task<void> taken = updateSyncState(SyncTable::SessionNote);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalSessionNotesRow>> selected = SQLiteManager::instance().localSessionNotes();
    const QList<LocalSessionNotesRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalSessionNotesRow &row : rows) {
        QCoro::Task<ApiCallResponse> call = ApiPostSessionNoteCall::call(row.note(), row.sessionId(), token);
        const ApiCallResponse response = co_await call;
        run.throwIfCancelled();
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadSessionNote"), response,
                "UPDATE SessionNote SET SyncComplete = ? WHERE SessionId = ? AND CreatedDate = ? AND SyncComplete = 2",
                {row.sessionId(), row.createdDate()});
        co_await settled;
    }
}
