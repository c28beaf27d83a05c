#include "api/endpoints/upload_calls.h"
#include "core/app_state.h"
#include "db/rows/upload_rows.h"
#include "db/sqlite_manager.h"
#include "sync/uploads/upload_state.h"
#include "sync/uploads/upload_steps.h"

// The uploads whose answer only moves the row's state (the emergency contact
// also leaves on success: its server copy comes with the same run's import).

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
    QCoro::Task<void> taken = updateSyncState(SyncTable::SessionPerson);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalSessionPersonRow>> selected = SQLiteManager::instance().localSessionPerson();
    const QList<LocalSessionPersonRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalSessionPersonRow &row : rows) {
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
    QCoro::Task<void> taken = updateSyncState(SyncTable::EmergencyContact);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalEmergencyContactRow>> selected = SQLiteManager::instance().localEmergencyContact();
    const QList<LocalEmergencyContactRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalEmergencyContactRow &row : rows) {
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
    QCoro::Task<void> taken = updateSyncState(SyncTable::MedicalCondition);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalMedicalConditionRow>> selected = SQLiteManager::instance().localMedicalCondition();
    const QList<LocalMedicalConditionRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalMedicalConditionRow &row : rows) {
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
