/*
 * Downloads sessions, bookings, locations, attendance and appointments. Each import gives
 * importAnswer a request lambda and an ElementRows built from records or rawRecords. The instance
 * and booking imports wrap their rows with replacing, which adds the range's mark before the
 * elements and either its sweep or its unmark after them. An instance or appointment whose times
 * cannot be formatted is skipped with kTimeFault. Attendance commits in batches of
 * kAttendanceCommitEvery.
 */
#include "api/endpoints/import_calls.h"
#include "api/records/api_records.h"
#include "core/app_state.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

#include <QSet>

using namespace imports;

// The timetable, the bookings on it and who attended. The session-instance
// and booking imports replace a whole range (ReplacedRange).

namespace {

// Keyed on session and date, so each date of a session has its own row.
const UploadRow kInstance("SessionInstance",
    { "ClientId", "SessionId", "SessionType", "SessionDate", "Name", "Time", "LocationId", "Capacity", "IsOpen",
        "BookingCondition" },
    { "SessionId", "SessionDate" });
// The timetable from the "from" date on.
const ReplacedRange kInstances("SessionInstance", "SessionDate > ?");

// Both columns make up the key; the bound values come in the same order from importSessionPersons.
const UploadRow kBooking("SessionPerson", { "SessionId", "PersonId" }, { "SessionId", "PersonId" });
// Has no condition and is marked with no values, so the range is the whole SessionPerson table.
const ReplacedRange kBookings("SessionPerson");

constexpr const char *kLocationSql
    = "REPLACE INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (?, ?, ?)";

const UploadRow kAttendance("Attendance", { "PersonId", "SessionId", "SessionDate", "Attended", "Booked" },
    { "PersonId", "SessionId", "SessionDate" });

const UploadRow kAppointment("Appointment",
    { "AppointmentId", "PersonId", "SessionId", "ClientId", "AppointmentName", "SessionDate", "SessionTime",
        "Attended" },
    { "AppointmentId", "PersonId" });

// Attendee statuses that keep the appointment; 1 and 3 are still to come.
const QSet<qint64> kKeptStatuses = { 1, 3, 5, 6, 7, 8, 10, 12, 13 };

constexpr const char *kTimeFault = "\"startTime\" or \"endTime\" is not HH:mm:ss";

// A capacity of 0 is stored as null and any other is kept: 0 gives NULL, 20 gives 20.
QVariant capacityValue(const ApiField<qint64> &capacity)
{
    return capacity() == 0 ? QVariant() : QVariant(capacity());
}

// `rows` between the range's mark and its sweep; the sweep deletes only
// after an answer whose every element was written.
ElementRows replacing(const ReplacedRange &range, QVariantList within, ElementRows rows)
{
    // The range is captured by reference because the ranges are constants at namespace scope and
    // outlive the rows; within is copied.
    rows.before = [&range, within](ImportRows &out) { out.add(range.mark(), within); };
    rows.after = [&range](ImportRows &out, bool whole) { out.add(whole ? range.sweep() : range.unmark(), {}); };
    return rows;
}

void instanceRow(ImportRows &rows, const ApiSessionInstanceStruct &s, qsizetype i)
{
    // With no time range, element i is skipped with a reason and writes no row.
    const std::optional<QString> time = formatTimeRange(s.startTime(), s.endTime());
    if (!time)
        return rows.skip(i, QString::fromLatin1(kTimeFault));
    // The values follow kInstance's columns; isOpen is stored as 1 or 0.
    rows.add(kInstance.replace(),
        { s.clientId(), s.sessionId(), s.sessionType(), s.sessionDate(), s.sessionName(), *time, s.sessionLocationId(),
            capacityValue(s.capacity), s.isOpen() ? 1 : 0, s.bookingCondition() });
}

void locationRow(ImportRows &rows, const QVariantList &values, const QJsonValue &)
{
    // The indexes follow importSessionLocations' field list: 0 id, 1 clientId, 2 businessName, 3
    // lineOne.
    const QVariant businessName = values.at(2);
    const QVariant lineOne = values.at(3);
    // businessName is used first, then lineOne, then a fixed text; with only lineOne set, lineOne
    // becomes the name.
    const QVariant locationName = !businessName.isNull() ? businessName
        : !lineOne.isNull()                              ? lineOne
                                                         : QVariant(QStringLiteral("No location name found"));
    rows.add(kLocationSql, { values.at(0), values.at(1), locationName });
}

void appointmentRows(ImportRows &rows, const ApiAppointmentStruct &a, qsizetype i)
{
    const QList<ApiAttendeesStruct> attendees = a.attendees();
    // An appointment with no attendees writes nothing and is not skipped; its times are never
    // checked.
    if (attendees.isEmpty())
        return;
    const std::optional<QString> time = formatTimeRange(a.startTime(), a.endTime());
    if (!time)
        return rows.skip(i, QString::fromLatin1(kTimeFault));
    // Every attendee writes its own row or removes it. Status 5 keeps the row with Attended 1,
    // status 1 keeps it with Attended 0, and a status outside the kept set, such as 2, removes the
    // (appointment, person) row.
    for (const ApiAttendeesStruct &person : attendees) {
        const qint64 status = person.status();
        if (kKeptStatuses.contains(status))
            rows.add(kAppointment.replace(),
                { a.appointmentId(), person.personId(), a.sessionId(), a.clientId(), a.appointmentName(),
                    a.appointmentDate(), *time, (status == 1 || status == 3) ? 0 : 1 });
        else
            rows.add(kAppointment.remove(), { a.appointmentId(), person.personId() });
    }
}

} // namespace

// The range is marked with fromDate, so the rows it covers are those with SessionDate > fromDate.
QCoro::Task<void> importSessionInstances(SyncRun &run, QString token, QString fromDate, QString windowEnd)
{
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importSessionInstances"),
        [=] { return ApiGetInstancesCall::call(fromDate, windowEnd, token, AnswerForm::arrayInParts); }, {},
        replacing(kInstances, { fromDate }, records<ApiSessionInstanceStruct>(instanceRow)));
    co_await imported;
}

QCoro::Task<void> importSessionPersons(SyncRun &run, QString token, QString windowStart, QString windowEnd)
{
    // Built once, before the request lambda copies it.
    const QString query = sessionPersonsQuery(windowStart, windowEnd);
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importSessionPersons"),
        [=] { return ApiGetSessionPersonCall::call(token, query, AnswerForm::arrayInParts); }, {},
        replacing(kBookings, {},
            rawRecords({ { "sessionId", RawNeed::id }, { "personId", RawNeed::id } },
                [](ImportRows &rows, const QVariantList &values, const QJsonValue &) {
                    rows.add(kBooking.replace(), values);
                })));
    co_await imported;
}

QCoro::Task<void> importSessionLocations(SyncRun &run, QString token, std::optional<QString> lastSync)
{
    // Uses EmptyAnswer and body reading as importAnswer defaults them, since the options are
    // empty.
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importSessionLocations"),
        [=] { return ApiGetLocationsCall::call(token, sinceKey(lastSync, true), AnswerForm::arrayInParts); }, {},
        rawRecords({ { "id", RawNeed::id }, { "clientId", RawNeed::id }, { "businessName", RawNeed::optional },
                       { "lineOne", RawNeed::optional } },
            locationRow));
    co_await imported;
}

QCoro::Task<void> importAttendance(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    // The largest answer of a run: a hundred records to a commit.
    ImportOptions hundreds;
    // The other imports in this file pass empty options.
    hundreds.commitEvery = kAttendanceCommitEvery;
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importAttendance"),
        [=] {
            // Takes the token from FFAppState, not the one the runner passes to the other session
            // imports; the start date comes before the since key.
            return ApiGetAttendanceCall::call(FFAppState::instance().token(),
                QStringLiteral("?startdate=") + windowStart + sinceKey(lastSync, false), AnswerForm::arrayInParts);
        },
        hundreds, records<ApiAttendanceStruct>([](ImportRows &rows, const ApiAttendanceStruct &a) {
            rows.add(kAttendance.replace(),
                { a.personId(), a.sessionId(), a.sessionDate(), a.isAttended() ? 1 : 0, a.isBooked() ? 1 : 0 });
        }));
    co_await imported;
}

QCoro::Task<void> importAppointments(SyncRun &run, QString windowStart, std::optional<QString> lastSync)
{
    QCoro::Task<std::optional<qsizetype>> imported = importAnswer(
        run, QStringLiteral("importAppointments"),
        [=] {
            // Uses the token from FFAppState; the query comes from appointmentsQuery with the
            // window start and the last sync.
            return ApiGetAppointmentsCall::call(
                FFAppState::instance().token(), appointmentsQuery(windowStart, lastSync), AnswerForm::arrayInParts);
        },
        {}, records<ApiAppointmentStruct>(appointmentRows));
    co_await imported;
}
