/*
 * Sends the device's changed attendances, bookings, emergency contacts, medical conditions,
 * student notes and session notes to the server, one request per row and one row at a time. Each
 * step moves its table's rows to state 2 with updateSyncState, reads those rows back, and after
 * each answer writes the row's state with settleRow, whose SQL only touches a row still at 2.
 * Bookings, contacts and conditions first open a LostCreates over their table and a fetch of the
 * server's records. Through doneWithoutSending, a create whose earlier answer never arrived can be
 * recognised and adopted instead of posted a second time, and their posts go through lost.send.
 * Attendances and notes are sent directly.
 */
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

#include <QJsonObject>
#include <optional>

// The uploads whose answer only moves the row's state (the emergency contact
// also leaves on success: its server copy comes with the same run's import).

using lost_creates::pairKey;

namespace {

// The create of a row whose last attempt may have reached the server: true
// when it is done with here (the server's record taken by `adoptSql`, or
// the row left waiting), false when it is to be sent.
QCoro::Task<bool> doneWithoutSending(
    SyncRun &run, LostCreates &lost, LostCreates::Row row, std::string adoptSql, QVariantList values)
{
    // The key is copied out first because the row is moved into check on the next line and may be
    // empty afterwards.
    const QString key = row.key;
    QCoro::Task<LostCreates::Lookup> looked = lost.check(run, std::move(row));
    // Only Send lets the caller post the row. Adopt and Wait both end here, and Wait leaves the
    // row as it is.
    const LostCreates::Verdict verdict = (co_await looked).verdict;
    if (verdict == LostCreates::Verdict::Send)
        co_return false;
    if (verdict == LostCreates::Verdict::Adopt) {
        // The adopting statement runs before the key is settled. If this write throws, settled is
        // never reached.
        QCoro::Task<void> adopted = executeStatement(std::move(adoptSql), std::move(values));
        co_await adopted;
        QCoro::Task<void> settled = lost.settled(key);
        co_await settled;
    }
    // True for both Adopt and Wait, so the caller skips the row either way.
    co_return true;
}

// A row whose natural key is the whole of what it is, two ids (a booking, a
// condition): a record with both is the row's own, whoever made it, and the
// row written again since its attempt is still the same.
LostCreates::Row idPairRow(const char *firstKey, qint64 first, const char *secondKey, qint64 second)
{
    // The key is built by pairKey from the two ids, in the order they are passed.
    LostCreates::Row row;
    row.key = pairKey(first, second);
    // The key names are captured as pointers, so they must outlive the row; string literals, as
    // every caller in this file passes, do. Holdings are ignored, so no school check applies. The
    // empty Match carries no server id, since the two ids already are the row's identity.
    row.matches = [=](const QJsonObject &record, const LostCreates::Holdings &) -> std::optional<LostCreates::Match> {
        if (!lost_creates::sameId(record.value(QLatin1String(firstKey)), first)
            || !lost_creates::sameId(record.value(QLatin1String(secondKey)), second))
            return std::nullopt;
        return LostCreates::Match {};
    };
    // Set only for id-pair rows. The contact row below leaves it unset.
    row.keyStays = true;
    return row;
}

// A contact: its person, name, relation and telephone, as sent.
LostCreates::Row contactRow(const LocalEmergencyContactRow &row)
{
    // The key is the contact id as text, the same form the open statement's
    // CAST(EmergencyContactId AS TEXT) yields, so the lookups can meet.
    LostCreates::Row lost;
    lost.key = QString::number(row.emergencyContactId());
    // The row is copied into the closure, so matching does not depend on the caller's row
    // outliving it.
    lost.matches = [row](const QJsonObject &r, const LostCreates::Holdings &) -> std::optional<LostCreates::Match> {
        using namespace lost_creates;
        // All four fields must agree. The optional relation and phone are compared as they stand.
        if (!sameId(r.value(QLatin1String("forPersonId")), row.personId())
            || !sameText(r.value(QLatin1String("contactName")), row.contactName())
            || !sameText(r.value(QLatin1String("relation")), row.relation())
            || !sameText(r.value(QLatin1String("phoneNumber")), row.phone()))
            return std::nullopt;
        // The match takes the server's emergencyContactId as the id of the record found.
        return LostCreates::Match::byId(r.value(QLatin1String("emergencyContactId")));
    };
    return lost;
}

} // namespace

// Attendances are PUT with no lost-create lookup, so a row whose answer was lost is simply sent
// again.
QCoro::Task<void> uploadAttendances(SyncRun &run, QString token)
{
    // Rows go from 0 to 2 before the read, so a row the device writes after this point is back at
    // 0 and is not settled by this run.
    QCoro::Task<void> taken = updateSyncState(SyncTable::Attendance);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalAttendancesRow>> selected = SQLiteManager::instance().localAttendances();
    const QList<LocalAttendancesRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalAttendancesRow &row : rows) {
        // The integer flags become booleans. Only exactly 1 counts as true.
        QCoro::Task<ApiCallResponse> call = ApiPutAttendanceCall::call(
                row.attended() == 1, row.booked() == 1, row.personId(), row.sessionDate(), row.sessionId(), token);
        const ApiCallResponse response = co_await call;
        // A cancel that lands while the request is out stops here, before the state is written, so
        // the row stays at 2 and goes up again next run.
        run.throwIfCancelled();
        // The key is person, session and date. settleRow puts the new state in front of these
        // three values as the first bound parameter.
        QCoro::Task<void> settled = settleRow(run, QStringLiteral("uploadAttendances"), response,
                                              "UPDATE Attendance SET SyncComplete = ? WHERE PersonId = ? "
                                              "AND SessionId = ? AND SessionDate = ? AND SyncComplete = 2",
                                              {row.personId(), row.sessionId(), row.sessionDate()});
        co_await settled;
    }
}

QCoro::Task<void> uploadSessionPerson(SyncRun &run, QString token)
{
    // The server's bookings are fetched once, within the run's window. An unset window end is
    // passed as an empty string.
    QCoro::Task<LostCreates> opened = LostCreates::open({ QStringLiteral("uploadSessionPerson"),
        QStringLiteral("SessionPerson"),
        "SELECT PersonId || '|' || SessionId, SyncComplete FROM SessionPerson WHERE " ROSTELA_SYNC_WAITING,
        // The bookings' request has no changed-since key.
        lost_creates::fetchOnce(
            [token,
                query = sessionPersonsQuery(run.windowStart.value_or(QString()), run.windowEnd.value_or(QString()))](
                QString) { return ApiGetSessionPersonCall::call(token, query); }) });
    // The lookup is opened before this step's rows are moved to 2.
    LostCreates lost = co_await opened;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::SessionPerson);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalSessionPersonRow>> selected = SQLiteManager::instance().localSessionPerson();
    const QList<LocalSessionPersonRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalSessionPersonRow &row : rows) {
        // A booking: its person on its session.
        const QString key = pairKey(row.personId(), row.sessionId());
        // Adopting sets the booking to 1, and only while it is still at 2, so a booking changed
        // again meanwhile keeps its 0.
        QCoro::Task<bool> done = doneWithoutSending(run, lost,
            idPairRow("personId", row.personId(), "sessionId", row.sessionId()),
            "UPDATE SessionPerson SET SyncComplete = 1 WHERE PersonId = ? AND SessionId = ? AND SyncComplete = 2",
            {row.personId(), row.sessionId()});
        if (co_await done)
            continue;
        // Row and token are captured by reference. That holds because the send is awaited within
        // this same iteration.
        QCoro::Task<ApiCallResponse> call = lost.send(
            run, key, [&row, &token] { return ApiPostSessionPersonCall::call(row.personId(), row.sessionId(), token); });
        const ApiCallResponse response = co_await call;
        // An accepted booking becomes 1, a refused one 400, and an undecided one stays at 2.
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadSessionPerson"), response,
                "UPDATE SessionPerson SET SyncComplete = ? WHERE PersonId = ? AND SessionId = ? AND SyncComplete = 2",
                {row.personId(), row.sessionId()});
        co_await settled;
    }
}

QCoro::Task<void> uploadEmergencyContacts(SyncRun &run, QString token)
{
    // The fetch passes its since value on through changedSinceQuery.
    QCoro::Task<LostCreates> opened
        = LostCreates::open({ QStringLiteral("uploadEmergencyContacts"), QStringLiteral("EmergencyContact"),
            "SELECT CAST(EmergencyContactId AS TEXT), SyncComplete FROM EmergencyContact WHERE " ROSTELA_SYNC_WAITING,
            lost_creates::fetchOnce([token](QString since) {
                return ApiGetEmergencyContactCall::call(token, changedSinceQuery(since));
            }) });
    LostCreates lost = co_await opened;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::EmergencyContact);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalEmergencyContactRow>> selected = SQLiteManager::instance().localEmergencyContact();
    const QList<LocalEmergencyContactRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalEmergencyContactRow &row : rows) {
        const QString key = QString::number(row.emergencyContactId());
        // On adoption the local contact is deleted, and only while it is still at 2.
        QCoro::Task<bool> done = doneWithoutSending(run, lost, contactRow(row),
            // As after an accepted upload: the server's copy comes with the import.
            "DELETE FROM EmergencyContact WHERE EmergencyContactId = ? AND SyncComplete = 2",
            {row.emergencyContactId()});
        if (co_await done)
            continue;
        // The third argument is the query for the person's contacts already on the device, with
        // ids above zero.
        QCoro::Task<ApiCallResponse> call = lost.send(run, key,
            [&row, &token] {
                // A missing phone or relation is sent as an empty string.
                return ApiPostEmergencyContactCall::call(row.contactName(), row.phone().value_or(QString()),
                    row.personId(), row.relation().value_or(QString()), token);
            },
            // The person's contacts the device holds: none of them is this one.
            { "SELECT EmergencyContactId AS Id FROM EmergencyContact WHERE EmergencyContactId > 0 AND PersonId = ?",
                { row.personId() } });
        const ApiCallResponse response = co_await call;
        // An accepted contact is deleted rather than set to 1, so settleRow below only ever sees a
        // refused or undecided answer.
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
    // The fetch reads the token from the app state at the moment it runs.
    QCoro::Task<LostCreates> opened
        = LostCreates::open({ QStringLiteral("uploadMedicalConditions"), QStringLiteral("MedicalCondition"),
            "SELECT PersonId || '|' || MedicalId, SyncComplete FROM MedicalCondition WHERE " ROSTELA_SYNC_WAITING,
            lost_creates::fetchOnce([](QString since) {
                return ApiGetMedicalConditionsCall::call(FFAppState::instance().token(), changedSinceQuery(since));
            }) });
    LostCreates lost = co_await opened;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::MedicalCondition);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalMedicalConditionRow>> selected = SQLiteManager::instance().localMedicalCondition();
    const QList<LocalMedicalConditionRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalMedicalConditionRow &row : rows) {
        // A condition: its person and the condition.
        const QString key = pairKey(row.personId(), row.medicalId());
        // The server names the condition medicalConditionId, while the local column is MedicalId.
        QCoro::Task<bool> done = doneWithoutSending(run, lost,
            idPairRow("personId", row.personId(), "medicalConditionId", row.medicalId()),
            "UPDATE MedicalCondition SET SyncComplete = 1 WHERE PersonId = ? AND MedicalId = ? AND SyncComplete = 2",
            {row.personId(), row.medicalId()});
        if (co_await done)
            continue;
        // The token is read again for each row, at send time.
        QCoro::Task<ApiCallResponse> call = lost.send(run, key, [&row] {
            return ApiPostMedicalConditionCall::call(row.medicalId(), row.personId(), FFAppState::instance().token());
        });
        const ApiCallResponse response = co_await call;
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
    // Without a lookup, a note whose answer was lost is posted once more on the next run.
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
        // A student note is picked out by its person and its CreatedDate.
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadStudentNote"), response,
                "UPDATE StudentNote SET SyncComplete = ? WHERE PersonId = ? AND CreatedDate = ? AND SyncComplete = 2",
                {row.personId(), row.createdDate()});
        co_await settled;
    }
}

// Session notes follow the student notes' path: no lookup, one POST per row.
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
        // A session note is picked out by its session and its CreatedDate.
        QCoro::Task<void> settled = settleRow(
                run, QStringLiteral("uploadSessionNote"), response,
                "UPDATE SessionNote SET SyncComplete = ? WHERE SessionId = ? AND CreatedDate = ? AND SyncComplete = 2",
                {row.sessionId(), row.createdDate()});
        co_await settled;
    }
}
