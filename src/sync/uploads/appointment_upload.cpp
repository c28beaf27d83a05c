/*
 * Uploads the device's appointment rows. A row with a negative id is a create and goes through
 * LostCreates, so a create whose earlier attempt got no answer is first looked for at the server.
 * A row that already has a server id only sends its attended or booked status. uploadAppointments
 * opens the kind's notes, reads the local rows and handles them one at a time, checking for
 * cancellation between steps. A create's answer decides the row: adopted under the server's id,
 * deleted, marked refused, or left waiting for the next run.
 */
#include "api/endpoints/import_calls.h"
#include "api/endpoints/upload_calls.h"
#include "db/rows/upload_rows.h"
#include "db/sqlite_manager.h"
#include "db/sync_states.h"
#include "sync/imports/import_steps.h"
#include "sync/uploads/lost_creates.h"
#include "sync/uploads/upload_state.h"
#include "sync/uploads/upload_steps.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace {
// The status values sent by the status upload: the first when the row's Attended is 1, the second
// otherwise.
constexpr qint64 kStatusAttended = 13;
constexpr qint64 kStatusBooked = 1;

// The appointment's id, only when it is a positive whole number.
std::optional<qint64> createdAppointmentId(const QJsonObject &appointment)
{
    return lost_creates::idOf(appointment.value(QLatin1String("appointmentId")));
}

QCoro::Task<void> deleteLocalAppointment(const LocalAppointmentsRow &row)
{
    QCoro::Task<void> deleted = executeStatement("DELETE FROM Appointment WHERE AppointmentId = ? AND PersonId = ?",
                                                 {row.appointmentId(), row.personId()});
    co_await deleted;
}

// The server's appointment (the created one, or one found for a create
// whose answer was lost) becomes the row's. `stillWaiting`: the row keeps its
// state, for what it took since the record was made.
QCoro::Task<void> adoptServerAppointment(
    const LocalAppointmentsRow &row, std::optional<qint64> serverId, bool stillWaiting = false)
{
    if (!serverId) {
        // Stored with id 0 it could never be matched again; the server's
        // copy comes back with the next import instead.
        QCoro::Task<void> deleted = deleteLocalAppointment(row);
        co_await deleted;
        co_return;
    }
    // Re-keys the row to the server's id. A row still at 2 (as sent) becomes 1 unless
    // `stillWaiting`; a row at 0 or any other state keeps it, so an adopted row marked after its
    // attempt stays at 0 for the status upload that follows. Should a uniqueness constraint clash
    // with the new id, OR REPLACE removes the clashing row instead of failing.
    QCoro::Task<void> written
        = executeStatement("UPDATE OR REPLACE Appointment SET AppointmentId = ?, "
                           "SyncComplete = CASE WHEN SyncComplete = 2 AND NOT ? THEN 1 ELSE SyncComplete END "
                           "WHERE AppointmentId = ? AND PersonId = ? AND SessionId = ? AND SessionDate = ?",
            { *serverId, stillWaiting, row.appointmentId(), row.personId(), row.sessionId(), row.sessionDate() });
    co_await written;
}

// The natural key of an appointment: its person, session and date, at the
// row's school. They stay with its ids: the device writes an appointment
// again only to mark it attended or not.
LostCreates::Row lostCreate(const LocalAppointmentsRow &row)
{
    LostCreates::Row lost;
    lost.key = lost_creates::pairKey(row.appointmentId(), row.personId());
    lost.keyStays = true;
    // Matches a server record when its session and date are the row's and the person is among its
    // attendees. A clientId that is not a number leaves the record in doubt, and one of another
    // school is passed over.
    lost.matches = [row](const QJsonObject &record, const LostCreates::Holdings &) -> std::optional<LostCreates::Match> {
        using namespace lost_creates;
        if (!sameId(record.value(QLatin1String("sessionId")), row.sessionId())
            || !sameDate(record.value(QLatin1String("appointmentDate")), row.sessionDate()))
            return std::nullopt;
        bool attends = false;
        for (const QJsonValue &attendee : record.value(QLatin1String("attendees")).toArray())
            attends = attends || sameId(attendee.toObject().value(QLatin1String("personId")), row.personId());
        if (!attends)
            return std::nullopt;
        LostCreates::Match m = LostCreates::Match::byId(record.value(QLatin1String("appointmentId")));
        const QJsonValue school = record.value(QLatin1String("clientId"));
        m.school = !school.isDouble()        ? LostCreates::School::Unknown
            : sameId(school, row.clientId()) ? LostCreates::School::Same
                                             : LostCreates::School::Other;
        return m;
    };
    return lost;
}

QCoro::Task<void> uploadAppointmentStatus(
    SyncRun &run, qint64 appointmentId, qint64 personId, bool attended, const QString &token)
{
    QCoro::Task<ApiCallResponse> call
        = ApiPatchAppointmentCall::call(appointmentId, attended ? kStatusAttended : kStatusBooked, personId, token);
    const ApiCallResponse response = co_await call;
    run.throwIfCancelled();
    // The update only touches a row still at 2, so a row written again during the request keeps
    // its new state for the next run.
    QCoro::Task<void> settled = settleRow(run, QStringLiteral("uploadAppointments"), response,
        "UPDATE Appointment SET SyncComplete = ? WHERE AppointmentId = ? AND PersonId = ? AND SyncComplete = 2",
        { appointmentId, personId });
    co_await settled;
}

QCoro::Task<void> uploadNewAppointment(
    SyncRun &run, const LocalAppointmentsRow &row, const QString &token, LostCreates &lost)
{
    const QString key = lost_creates::pairKey(row.appointmentId(), row.personId());
    QCoro::Task<LostCreates::Lookup> looked = lost.check(run, lostCreate(row));
    const LostCreates::Lookup found = co_await looked;
    // Wait means the server could not say what it holds: the row is neither sent nor changed, and
    // it is tried again next run.
    if (found.verdict == LostCreates::Verdict::Wait)
        co_return;
    if (found.verdict == LostCreates::Verdict::Adopt) {
        const std::optional<qint64> serverId = createdAppointmentId(found.record);
        QCoro::Task<void> adopted = adoptServerAppointment(row, serverId, found.writtenAgain);
        co_await adopted;
        // The note ends only after the row has been re-keyed to the server's id.
        QCoro::Task<void> settled = lost.settled(key);
        co_await settled;
        // Marked or unmarked since the record was made: the mark goes up now.
        if (found.writtenAgain && serverId) {
            QCoro::Task<void> marked
                = uploadAppointmentStatus(run, *serverId, row.personId(), row.attended() == 1, token);
            co_await marked;
        }
        co_return;
    }
    // The attempt is noted before the POST leaves, with the ids of the person's appointments the
    // device already holds, so none of those can later be taken for this create.
    QCoro::Task<ApiCallResponse> call = lost.send(run, key,
        [&row, &token] {
            return ApiPostAppointmentCall::call(
                row.clientId(), row.attended() == 1, row.personId(), row.sessionDate(), row.sessionId(), token);
        },
        // The person's appointments the device holds: none of them is this one.
        { "SELECT AppointmentId AS Id FROM Appointment WHERE AppointmentId > 0 AND PersonId = ?", { row.personId() } });
    const ApiCallResponse response = co_await call;
    // A 422 answer removes the local row outright instead of marking it refused; it is checked
    // before classifyAnswer sees the response.
    if (response.statusCode == 422) {
        QCoro::Task<void> deleted = deleteLocalAppointment(row);
        co_await deleted;
        co_return;
    }
    switch (classifyAnswer(response)) {
    case UploadAnswer::Accepted: {
        // The id comes from the answer's object. A body that is not an object, or an id that is
        // not a positive whole number, deletes the row instead, and the import brings the server's
        // copy back.
        QCoro::Task<void> adopted = adoptServerAppointment(
            row, response.jsonBody && response.jsonBody->isObject()
                ? createdAppointmentId(response.jsonBody->toObject())
                : std::nullopt);
        co_await adopted;
        co_return;
    }
    case UploadAnswer::Refused: {
        // The row is marked 400 only while it is still at 2 with the same session and date, so a
        // row written again during the request is left for the next run.
        QCoro::Task<void> refused = executeStatement(
                "UPDATE Appointment SET SyncComplete = 400 WHERE AppointmentId = ? AND PersonId = ? "
                "AND SessionId = ? AND SessionDate = ? AND SyncComplete = 2",
                {row.appointmentId(), row.personId(), row.sessionId(), row.sessionDate()});
        co_await refused;
        co_return;
    }
    case UploadAnswer::Undecided:
        // The row is left untouched.
        noteUndecided(run, QStringLiteral("uploadAppointments"), response);
        co_return;
    }
}

} // namespace

QCoro::Task<void> uploadAppointments(SyncRun &run, QString token)
{
    // The notes are opened before the rows are read. The fetch asks for appointments from the
    // run's window start (empty when the run has none), changed since the attempt's time.
    QCoro::Task<LostCreates> opened
        = LostCreates::open({ QStringLiteral("uploadAppointments"), QStringLiteral("Appointment"),
            "SELECT AppointmentId || '|' || PersonId, SyncComplete FROM Appointment WHERE " ROSTELA_SYNC_WAITING,
            lost_creates::fetchOnce([token, windowStart = run.windowStart.value_or(QString())](QString since) {
                return ApiGetAppointmentsCall::call(token, appointmentsQuery(windowStart, since));
            }) });
    LostCreates lost = co_await opened;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::Appointment);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalAppointmentsRow>> selected = SQLiteManager::instance().localAppointments();
    const QList<LocalAppointmentsRow> rows = co_await selected;
    run.throwIfCancelled();
    for (const LocalAppointmentsRow &row : rows) {
        // A negative id marks a row never created at the server; any other id only needs its
        // status sent. The rows share `lost` and its cached server reads.
        QCoro::Task<void> step = row.appointmentId() < 0
            ? uploadNewAppointment(run, row, token, lost)
            : uploadAppointmentStatus(run, row.appointmentId(), row.personId(), row.attended() == 1, token);
        co_await step;
    }
}
