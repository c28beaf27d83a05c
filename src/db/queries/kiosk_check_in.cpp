#include "db/queries/kiosk_check_in.h"

#include "db/queries/checkin_queries.h"
#include "db/queries/local_writes.h"
#include "db/sqlite_database.h"

#include <QVariant>

namespace {
qint64 intOf(const SqliteRow &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toLongLong();
}

// An allowance row's room left; NULL counts as none.
qint64 availability(const SqliteRow &row)
{
    const QVariant v = row.value(QStringLiteral("Availability"));
    return v.isNull() ? 0 : v.toLongLong();
}

CheckInFault currentFault()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return { QString::fromUtf8(e.what()), std::current_exception() };
    } catch (...) {
        return { QStringLiteral("unknown error"), std::current_exception() };
    }
}

bool abandoned(const CheckInAbandoned &flag)
{
    return flag && flag->load();
}

// The opening's steps in order; each failure is kept with its step and ends them.
void openingSteps(SqliteDatabase &db, const CheckInOpening &opening,
    const std::function<void(const QryScanBarcodeRow &)> &found,
    const std::function<void(const CheckInListed &)> &listed, CheckInOpened &out)
{
    qint64 personId = opening.personId;
    bool prospect = opening.isProspect;
    if (opening.barcode) {
        try {
            out.found = performQryScanBarcode(db, *opening.barcode);
        } catch (...) {
            out.lookupFault = currentFault();
            return;
        }
        if (out.found.isEmpty())
            return;
        // Several people holding one code: the first row the lookup gives.
        const QryScanBarcodeRow &first = out.found.first();
        personId = intOf(first, "PersonId");
        prospect = intOf(first, "IsProspect") == 1;
        if (found)
            found(first);
    }
    try {
        out.sessions
            = performQryProfile(db, opening.clientId, opening.locationId, personId, opening.nowLocal);
    } catch (...) {
        out.sessionsFault = currentFault();
        return;
    }
    out.automaticSessionId = automaticSession(*out.sessions);
    if (listed)
        listed(CheckInListed { *out.sessions, out.automaticSessionId });
    if (!out.automaticSessionId)
        return;
    const CheckInSubmission one { personId, prospect, opening.clientId,
        opening.nowLocal.date().toString(QStringLiteral("yyyy-MM-dd")), { *out.automaticSessionId }, *out.sessions,
        opening.abandoned };
    out.automatic = performCheckInSubmission(db, one);
}
}

bool isEligible(const QryProfileRow &row)
{
    return intOf(row, "IsFull") == 0 && (intOf(row, "IsRegistered") == 1 || intOf(row, "BookingCondition") == 1);
}

std::optional<qint64> automaticSession(const QList<QryProfileRow> &sessions)
{
    if (sessions.size() == 1 && isEligible(sessions.first()))
        return intOf(sessions.first(), "SessionId");
    return std::nullopt;
}

AllowanceRefusal performAllowanceRefusal(SqliteDatabase &db, qint64 personId, qint64 clientId, const QString &date,
    qint64 sessionId, const QList<QryProfileRow> &sessions)
{
    // Read for each session: the school's switch, then the first listed row of the session.
    const QList<GetClientsRow> clients = performGetClients(db, clientId);
    if (!clients.isEmpty() && intOf(clients.first(), "AllowOvertraining") == 1)
        return AllowanceRefusal::none;
    const QryProfileRow *session = nullptr;
    for (const QryProfileRow &r : sessions) {
        if (intOf(r, "SessionId") == sessionId) {
            session = &r;
            break;
        }
    }
    if (!session || intOf(*session, "SessionType") != 2)
        return AllowanceRefusal::none;
    // A package that covers the session decides alone; the open ones only without one.
    const QList<PackagesLogicSessionAllowedRow> covering
        = performPackagesLogicSessionAllowed(db, personId, date, sessionId);
    if (!covering.isEmpty())
        return availability(covering.first()) < 1 ? AllowanceRefusal::sessionPackage : AllowanceRefusal::none;
    const QList<PackagesLogicNonSessionAllowedRow> open = performPackagesLogicNonSessionAllowed(db, personId, date);
    if (!open.isEmpty() && availability(open.first()) < 1)
        return AllowanceRefusal::openPackages;
    return AllowanceRefusal::none;
}

CheckInSubmitted performCheckInSubmission(SqliteDatabase &db, const CheckInSubmission &submission)
{
    CheckInSubmitted out;
    for (const qint64 id : submission.sessionIds) {
        if (abandoned(submission.abandoned)) {
            out.abandoned = true;
            return out;
        }
        try {
            // Each allowance check counts the sessions written before it.
            const AllowanceRefusal refusal = db.transaction([&] {
                const AllowanceRefusal r = performAllowanceRefusal(
                    db, submission.personId, submission.clientId, submission.date, id, submission.sessions);
                if (r != AllowanceRefusal::none)
                    return r;
                if (submission.isProspect)
                    performMarkAppointment(db, 1, submission.personId, submission.date, id);
                else
                    performMarkAttendance(db, 1, submission.personId, submission.date, id);
                return r;
            });
            if (refusal != AllowanceRefusal::none) {
                out.refusal = refusal;
                return out;
            }
        } catch (...) {
            out.fault = currentFault();
            return out;
        }
        ++out.written;
    }
    return out;
}

CheckInOpened performCheckInOpening(SqliteDatabase &db, const CheckInOpening &opening,
    const std::function<void(const QryScanBarcodeRow &)> &found,
    const std::function<void(const CheckInListed &)> &listed)
{
    CheckInOpened out;
    bool begun = false;
    try {
        db.transaction([&] {
            begun = true;
            openingSteps(db, opening, found, listed, out);
        });
    } catch (...) {
        if (!begun) {
            // No write lock to be had (a file that takes no writes, another
            // program writing past the busy timeout): the steps run as single
            // statements, and the write meets what it meets.
            openingSteps(db, opening, found, listed, out);
        } else if (out.automatic && out.automatic->written > 0) {
            // The commit failed: the session is not written after all.
            out.automatic->written = 0;
            out.automatic->fault = currentFault();
        }
    }
    return out;
}
