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
      "WHERE SessionId = ?2 AND SessionDate = ?4 AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")";
constexpr const char *kSweepInstancesSql = "DELETE FROM SessionInstance WHERE SyncComplete = 4";
constexpr const char *kUnmarkInstancesSql = "UPDATE SessionInstance SET SyncComplete = 1 WHERE SyncComplete = 4";

constexpr const char *kMarkBookingsSql = "UPDATE SessionPerson SET SyncComplete = 4 WHERE SyncComplete = 1";
constexpr const char *kBookingSql
    = "INSERT OR REPLACE INTO SessionPerson (SessionId, PersonId, SyncComplete) SELECT ?1, ?2, 1 "
      "WHERE NOT EXISTS (SELECT 1 FROM SessionPerson WHERE SessionId = ?1 AND PersonId = ?2 "
      "AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")";
constexpr const char *kSweepBookingsSql = "DELETE FROM SessionPerson WHERE SyncComplete = 4";
constexpr const char *kUnmarkBookingsSql = "UPDATE SessionPerson SET SyncComplete = 1 WHERE SyncComplete = 4";

constexpr const char *kLocationSql
    = "REPLACE INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (?, ?, ?)";

constexpr const char *kAttendanceSql
    = "INSERT OR REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, 1 WHERE NOT EXISTS (SELECT 1 FROM Attendance WHERE PersonId = ?1 "
      "AND SessionId = ?2 AND SessionDate = ?3 AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")";

constexpr const char *kAppointmentSql
    = "INSERT OR REPLACE INTO Appointment (AppointmentId, PersonId, SessionId, ClientId, AppointmentName, "
      "SessionDate, SessionTime, Attended, SyncComplete) "
      "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1 WHERE NOT EXISTS (SELECT 1 FROM Appointment "
      "WHERE AppointmentId = ?1 AND PersonId = ?2 AND SyncComplete IN " ROSTELA_SYNC_WAITING_STATES ")";
constexpr const char *kDropAppointmentSql = "DELETE FROM Appointment WHERE AppointmentId = ? AND PersonId = ? "
                                            "AND SyncComplete NOT IN " ROSTELA_SYNC_WAITING_STATES;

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
    QCoro::Task<ApiCallResponse> call = ApiGetInstancesCall::call(fromDate, windowEnd, token, AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    AnswerArray body = takeBodyArray(response, name);
    QCoro::Task<void> committed
        = writeRows(run, name, std::move(body), [fromDate](ImportRows &rows, const JsonArrayParts &answer) {
              // Whether every element of the answer is written: only then may the sweep delete.
              bool whole = true;
              rows.add(kMarkInstancesSql, { fromDate });
              answer.forEach([&](qsizetype i, const QJsonValue &v) {
                  const std::optional<ApiSessionInstanceStruct> s
                      = readTyped<ApiSessionInstanceStruct>(rows.skipped, i, v);
                  if (!s) {
                      whole = false;
                      return;
                  }
                  const std::optional<QString> time = formatTimeRange(s->startTime(), s->endTime());
                  if (!time) {
                      rows.skipped.add(i, QStringLiteral("\"startTime\" or \"endTime\" is not HH:mm:ss"));
                      whole = false;
                      return;
                  }
                  rows.add(kInstanceSql,
                      { s->clientId(), s->sessionId(), s->sessionType(), s->sessionDate(), s->sessionName(), *time,
                          s->sessionLocationId(), capacityValue(s->capacity), s->isOpen() ? 1 : 0,
                          s->bookingCondition() });
              });
              rows.add(whole ? kSweepInstancesSql : kUnmarkInstancesSql, {});
          });
    co_await committed;
}

QCoro::Task<void> importSessionPersons(SyncRun &run, QString token, QString windowStart, QString windowEnd)
{
    const QString name = QStringLiteral("importSessionPersons");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetSessionPersonCall::call(token,
        QStringLiteral("?fromSessionDate=") + windowStart + QStringLiteral("&toSessionDate=") + windowEnd,
        AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    AnswerArray body = takeBodyArray(response, name);
    QCoro::Task<void> committed
        = writeRows(run, name, std::move(body), [](ImportRows &rows, const JsonArrayParts &answer) {
              bool whole = true;
              rows.add(kMarkBookingsSql, {});
              const std::vector<RawColumn> columns = { { "sessionId", RawNeed::id }, { "personId", RawNeed::id } };
              answer.forEach([&](qsizetype i, const QJsonValue &v) {
                  std::optional<QVariantList> values = rawValues(rows.skipped, i, v, columns);
                  if (!values) {
                      whole = false;
                      return;
                  }
                  rows.add(kBookingSql, *values);
              });
              rows.add(whole ? kSweepBookingsSql : kUnmarkBookingsSql, {});
          });
    co_await committed;
}

QCoro::Task<void> importSessionLocations(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importSessionLocations");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetLocationsCall::call(token, sinceKey(lastSync, true), AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    AnswerArray body = takeBodyArray(response, name);
    QCoro::Task<void> committed
        = writeRows(run, name, std::move(body), [](ImportRows &rows, const JsonArrayParts &answer) {
              answer.forEach([&](qsizetype i, const QJsonValue &v) {
                  std::optional<QVariantList> values = rawValues(rows.skipped, i, v,
                      { { "id", RawNeed::id }, { "clientId", RawNeed::required },
                          { "businessName", RawNeed::optional }, { "lineOne", RawNeed::optional } });
                  if (!values)
                      return;
                  const QVariant businessName = values->at(2);
                  const QVariant lineOne = values->at(3);
                  const QVariant locationName = !businessName.isNull() ? businessName
                      : !lineOne.isNull()                             ? lineOne
                                                                      : QVariant(QStringLiteral("No location name found"));
                  rows.add(kLocationSql, { values->at(0), values->at(1), locationName });
              });
          });
    co_await committed;
}

QCoro::Task<void> importAttendance(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importAttendance");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetAttendanceCall::call(FFAppState::instance().token(),
        QStringLiteral("?startdate=") + windowStart + sinceKey(lastSync, false), AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    // The largest answer of a run: a hundred records to a commit, read from its bytes a part at a time.
    AnswerArray body = takeBodyArray(response, name);
    const qsizetype total = body->size();
    for (qsizetype next = 0; next < total;) {
        if (stopRequested(run, name))
            co_return; // the hundreds committed before stay
        QCoro::Task<qsizetype> committed
            = writeRows(run, name, body, [from = next](ImportRows &rows, const JsonArrayParts &answer) {
                  return answer.forEach(from, answer.size(), [&](qsizetype i, const QJsonValue &v) {
                      if (rows.size() == size_t(kAttendanceCommitEvery))
                          return false; // this element starts the next hundred
                      if (const std::optional<ApiAttendanceStruct> a
                          = readTyped<ApiAttendanceStruct>(rows.skipped, i, v))
                          rows.add(kAttendanceSql,
                              { a->personId(), a->sessionId(), a->sessionDate(), a->isAttended() ? 1 : 0,
                                  a->isBooked() ? 1 : 0 });
                      return true;
                  });
              });
        next = co_await committed;
    }
}

QCoro::Task<void> importAppointments(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    const QString name = QStringLiteral("importAppointments");
    if (stopRequested(run, name))
        co_return;
    QCoro::Task<ApiCallResponse> call = ApiGetAppointmentsCall::call(FFAppState::instance().token(),
        QStringLiteral("?startdate=") + windowStart + sinceKey(lastSync, false), AnswerForm::arrayInParts);
    ApiCallResponse response = co_await call;
    if (!response.succeeded()) {
        noteFailedRequest(run, name, response);
        co_return;
    }
    if (stopRequested(run, name))
        co_return;
    AnswerArray body = takeBodyArray(response, name);
    QCoro::Task<void> committed
        = writeRows(run, name, std::move(body), [](ImportRows &rows, const JsonArrayParts &answer) {
              answer.forEach([&](qsizetype i, const QJsonValue &v) {
                  const std::optional<ApiAppointmentStruct> a = readTyped<ApiAppointmentStruct>(rows.skipped, i, v);
                  if (!a)
                      return;
                  const QList<ApiAttendeesStruct> attendees = a->attendees();
                  if (attendees.isEmpty())
                      return;
                  const std::optional<QString> time = formatTimeRange(a->startTime(), a->endTime());
                  if (!time) {
                      rows.skipped.add(i, QStringLiteral("\"startTime\" or \"endTime\" is not HH:mm:ss"));
                      return;
                  }
                  for (const ApiAttendeesStruct &person : attendees) {
                      const qint64 status = person.status();
                      if (kKeptStatuses.contains(status)) {
                          rows.add(kAppointmentSql,
                              { a->appointmentId(), person.personId(), a->sessionId(), a->clientId(),
                                  a->appointmentName(), a->appointmentDate(), *time,
                                  (status == 1 || status == 3) ? 0 : 1 });
                      } else {
                          rows.add(kDropAppointmentSql, { a->appointmentId(), person.personId() });
                      }
                  }
              });
          });
    co_await committed;
}
