#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

#include <QSet>

using namespace imports;

// The timetable, the bookings on it and who attended. The session-instance
// and booking imports replace a whole range: rows in step with the server
// are marked stale (4), the answer's rows put back at 1, and what is still
// stale afterwards is gone from the server. Mark, rows and sweep are one
// transaction, so neither a stop nor a crash leaves rows marked. Rows waiting
// for upload are never marked, overwritten or deleted.

namespace {

constexpr const char *kMarkInstancesSql
    = "UPDATE SessionInstance SET SyncComplete = 4 WHERE SyncComplete = 1 AND SessionDate > ?";
constexpr const char *kInstanceSql
    = "INSERT OR REPLACE INTO SessionInstance (ClientId, SessionId, SessionType, SessionDate, Name, Time, LocationId, "
      "Capacity, IsOpen, BookingCondition, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1 WHERE NOT EXISTS (SELECT 1 FROM SessionInstance "
      "WHERE SessionId = ?2 AND SessionDate = ?4 AND SyncComplete IN " ROSTELA_WAITING_STATES ")";
constexpr const char *kSweepInstancesSql = "DELETE FROM SessionInstance WHERE SyncComplete = 4";
constexpr const char *kUnmarkInstancesSql = "UPDATE SessionInstance SET SyncComplete = 1 WHERE SyncComplete = 4";

constexpr const char *kMarkBookingsSql = "UPDATE SessionPerson SET SyncComplete = 4 WHERE SyncComplete = 1";
constexpr const char *kBookingSql
    = "INSERT OR REPLACE INTO SessionPerson (SessionId, PersonId, SyncComplete) SELECT ?1, ?2, 1 "
      "WHERE NOT EXISTS (SELECT 1 FROM SessionPerson WHERE SessionId = ?1 AND PersonId = ?2 "
      "AND SyncComplete IN " ROSTELA_WAITING_STATES ")";
constexpr const char *kSweepBookingsSql = "DELETE FROM SessionPerson WHERE SyncComplete = 4";
constexpr const char *kUnmarkBookingsSql = "UPDATE SessionPerson SET SyncComplete = 1 WHERE SyncComplete = 4";

constexpr const char *kLocationSql
    = "REPLACE INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (?, ?, ?)";

constexpr const char *kAttendanceSql
    = "INSERT OR REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, 1 WHERE NOT EXISTS (SELECT 1 FROM Attendance WHERE PersonId = ?1 "
      "AND SessionId = ?2 AND SessionDate = ?3 AND SyncComplete IN " ROSTELA_WAITING_STATES ")";

constexpr const char *kAppointmentSql
    = "INSERT OR REPLACE INTO Appointment (AppointmentId, PersonId, SessionId, ClientId, AppointmentName, "
      "SessionDate, SessionTime, Attended, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1 WHERE NOT EXISTS (SELECT 1 FROM Appointment "
      "WHERE AppointmentId = ?1 AND PersonId = ?2 AND SyncComplete IN " ROSTELA_WAITING_STATES ")";
constexpr const char *kDropAppointmentSql = "DELETE FROM Appointment WHERE AppointmentId = ? AND PersonId = ? "
                                            "AND SyncComplete NOT IN " ROSTELA_WAITING_STATES;

// Attendee statuses that keep the appointment; 1 and 3 are still to come.
const QSet<qint64> kKeptStatuses = { 1, 3, 5, 6, 7, 8, 10, 12, 13 };

QVariant capacityValue(const ApiField<qint64> &capacity)
{
    return capacity() == 0 ? QVariant() : QVariant(capacity());
}

} // namespace

QCoro::Task<void> importSessionInstances(SyncRun &run, QString token, QString fromDate, QString windowEnd)
{
    const QString name = QStringLiteral("importSessionInstances");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetInstancesCall::call(fromDate, windowEnd, token);
    const ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    const QJsonArray body = bodyArray(response, name);
    const std::vector<ApiSessionInstanceStruct> sessions = readTyped<ApiSessionInstanceStruct>(run, name, body);
    // Whether every element of the answer is in the batch: only then may the sweep delete.
    bool whole = qsizetype(sessions.size()) == body.size();
    ImportBatch batch;
    batch.add(kMarkInstancesSql, { fromDate });
    qsizetype index = 0;
    for (const ApiSessionInstanceStruct &s : sessions) {
        if (stopRequested(run, name))
            co_return;
        const std::optional<QString> time = formatTimeRange(s.startTime(), s.endTime());
        if (!time) {
            noteSkippedElement(run, name, index++, QStringLiteral("\"startTime\" or \"endTime\" is not HH:mm:ss"));
            whole = false;
            continue;
        }
        ++index;
        batch.add(kInstanceSql,
            { s.clientId(), s.sessionId(), s.sessionType(), s.sessionDate(), s.sessionName(), *time,
                s.sessionLocationId(), capacityValue(s.capacity), s.isOpen() ? 1 : 0, s.bookingCondition() });
    }
    if (stopRequested(run, name))
        co_return;
    batch.add(whole ? kSweepInstancesSql : kUnmarkInstancesSql, {});
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importSessionPersons(SyncRun &run, QString token, QString windowStart, QString windowEnd)
{
    const QString name = QStringLiteral("importSessionPersons");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetSessionPersonCall::call(
        token, QStringLiteral("?fromSessionDate=") + windowStart + QStringLiteral("&toSessionDate=") + windowEnd);
    const ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    const QJsonArray body = bodyArray(response, name);
    bool whole = true;
    ImportBatch batch;
    batch.add(kMarkBookingsSql, {});
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values
            = rawValues(run, name, body, i, { { "sessionId", RawNeed::id }, { "personId", RawNeed::id } });
        if (!values) {
            whole = false;
            continue;
        }
        batch.add(kBookingSql, std::move(*values));
    }
    if (stopRequested(run, name))
        co_return;
    batch.add(whole ? kSweepBookingsSql : kUnmarkBookingsSql, {});
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importSessionLocations(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importSessionLocations");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetLocationsCall::call(token, sinceKey(lastSync, true));
    const ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    const QJsonArray body = bodyArray(response, name);
    ImportBatch batch;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (stopRequested(run, name))
            co_return;
        std::optional<QVariantList> values = rawValues(run, name, body, i,
            { { "id", RawNeed::id }, { "clientId", RawNeed::required }, { "businessName", RawNeed::optional },
                { "lineOne", RawNeed::optional } });
        if (!values)
            continue;
        const QVariant businessName = values->at(2);
        const QVariant lineOne = values->at(3);
        const QVariant locationName = !businessName.isNull() ? businessName
            : !lineOne.isNull()                             ? lineOne
                                                            : QVariant(QStringLiteral("No location name found"));
        batch.add(kLocationSql, { values->at(0), values->at(1), locationName });
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}

QCoro::Task<void> importAttendance(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importAttendance");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetAttendanceCall::call(
        FFAppState::instance().token(), QStringLiteral("?startdate=") + windowStart + sinceKey(lastSync, false));
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    const QJsonArray body = bodyArray(response, name);
    // The largest answer of a run: its text goes now, and records are read a hundred at a time.
    response = ApiCallResponse();
    ImportBatch batch;
    size_t count = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (stopRequested(run, name))
            co_return; // the hundreds committed before stay
        const std::vector<ApiAttendanceStruct> one = readTyped<ApiAttendanceStruct>(run, name, body, i, 1);
        if (one.empty())
            continue;
        const ApiAttendanceStruct &a = one.front();
        batch.add(kAttendanceSql,
            { a.personId(), a.sessionId(), a.sessionDate(), a.isAttended() ? 1 : 0, a.isBooked() ? 1 : 0 });
        if (++count % kAttendanceCommitEvery == 0) {
            if (stopRequested(run, name))
                co_return;
            QCoro::Task<void> committed = batch.commit();
            co_await committed;
        }
    }
    if (count % kAttendanceCommitEvery != 0 && !stopRequested(run, name)) {
        QCoro::Task<void> committed = batch.commit();
        co_await committed;
    }
}

QCoro::Task<void> importAppointments(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importAppointments");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetAppointmentsCall::call(
        FFAppState::instance().token(), QStringLiteral("?startdate=") + windowStart + sinceKey(lastSync, false));
    const ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    const QJsonArray body = bodyArray(response, name);
    const std::vector<ApiAppointmentStruct> appointments = readTyped<ApiAppointmentStruct>(run, name, body);
    if (appointments.empty())
        co_return;
    ImportBatch batch;
    qsizetype index = -1;
    for (const ApiAppointmentStruct &a : appointments) {
        ++index;
        if (stopRequested(run, name))
            co_return;
        const QList<ApiAttendeesStruct> attendees = a.attendees();
        if (attendees.isEmpty())
            continue;
        const std::optional<QString> time = formatTimeRange(a.startTime(), a.endTime());
        if (!time) {
            noteSkippedElement(run, name, index, QStringLiteral("\"startTime\" or \"endTime\" is not HH:mm:ss"));
            continue;
        }
        for (const ApiAttendeesStruct &person : attendees) {
            const qint64 status = person.status();
            if (kKeptStatuses.contains(status)) {
                batch.add(kAppointmentSql,
                    { a.appointmentId(), person.personId(), a.sessionId(), a.clientId(), a.appointmentName(),
                        a.appointmentDate(), *time, (status == 1 || status == 3) ? 0 : 1 });
            } else {
                batch.add(kDropAppointmentSql, { a.appointmentId(), person.personId() });
            }
        }
    }
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<void> committed = batch.commit();
    co_await committed;
}
