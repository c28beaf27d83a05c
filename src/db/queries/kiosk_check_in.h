#pragma once

#include "db/rows/checkin_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SqliteDatabase;

// A kiosk check-in as work of the database worker: the opening of "Profile"
// (the scanned code looked up, the person's open sessions, and the check-in
// made without a tap when exactly one qualifies) is one job in one
// transaction, and a selection submitted by a tap is one job of its own. The
// steps are the named reads and writes (performQryScanBarcode,
// performQryProfile, performGetClients, the two allowance queries,
// performMarkAttendance / performMarkAppointment), run in the order the page
// would run them one by one.

// A session can be checked in to when it is not full and the person is booked
// on it (or holds an appointment for it), or it needs no booking.
bool isEligible(const QryProfileRow &row);

// The session checked in to without a tap: the only one listed, when it is eligible.
std::optional<qint64> automaticSession(const QList<QryProfileRow> &sessions);

// Why the package allowance keeps a session from being written.
enum class AllowanceRefusal {
    none,
    sessionPackage, // the packages that cover the session have no room left
    openPackages, // the person's open packages have no room left
};

// A step that failed: its message, and the error itself for whoever reports it.
struct CheckInFault
{
    QString what;
    std::exception_ptr error;
};

// Set by the asker when its page has gone: nothing is written from then on.
using CheckInAbandoned = std::shared_ptr<std::atomic_bool>;

// The sessions of a selection, written in the order chosen.
struct CheckInSubmission
{
    qint64 personId = 0;
    bool isProspect = false; // an appointment is marked instead of an attendance
    qint64 clientId = 0;
    QString date; // today, "yyyy-MM-dd"
    QList<qint64> sessionIds;
    QList<QryProfileRow> sessions; // the rows the selection was made from
    CheckInAbandoned abandoned;
};

// How far a submission went: the first `written` of its ids are written;
// the next one was refused by the allowance, failed, or was left because the
// page went.
struct CheckInSubmitted
{
    qsizetype written = 0;
    AllowanceRefusal refusal = AllowanceRefusal::none;
    std::optional<CheckInFault> fault;
    bool abandoned = false;
};

// The opening of "Profile": from a scanned code, or for a person already
// known (the pickers).
struct CheckInOpening
{
    std::optional<QString> barcode; // compared exactly
    qint64 personId = 0; // without a code
    bool isProspect = false; // without a code
    qint64 clientId = 0;
    qint64 locationId = 0; // 0: all locations
    QDateTime nowLocal;
    CheckInAbandoned abandoned;
};

// The person's open sessions as the opening has read them, before it writes
// anything: the one it checks in to without a tap, when one qualifies.
struct CheckInListed
{
    QList<QryProfileRow> sessions;
    std::optional<qint64> automaticSessionId;
};

struct CheckInOpened
{
    // The lookup's rows (a code only); the first one is the person.
    QList<QryScanBarcodeRow> found;
    std::optional<CheckInFault> lookupFault;
    // The person's open sessions; none when nobody was found or the read failed.
    std::optional<QList<QryProfileRow>> sessions;
    std::optional<CheckInFault> sessionsFault;
    // The check-in made without a tap, when one session qualified for it.
    std::optional<qint64> automaticSessionId;
    std::optional<CheckInSubmitted> automatic;

    bool personFound() const { return !found.isEmpty(); }
};

// The allowance rules for one session: the school's overtraining switch, the
// session's type among the listed rows, then the person's packages.
AllowanceRefusal performAllowanceRefusal(SqliteDatabase &db, qint64 personId, qint64 clientId, const QString &date,
    qint64 sessionId, const QList<QryProfileRow> &sessions);

// Each session in turn: its allowance checks and its write in a transaction
// of its own, so that the sessions written before a refusal or a failure stay
// written. Stops at the first refusal, failure or abandonment; never throws.
CheckInSubmitted performCheckInSubmission(SqliteDatabase &db, const CheckInSubmission &submission);

// The opening in one transaction: the lookup (with a code), the person's open
// sessions, and, when exactly one is eligible, its allowance checks and its
// write. Called on the worker as the steps go, before the rest runs: `found`
// with the person as soon as the lookup has found them, `listed` with their
// sessions once read. Faults are kept in the answer by step; never throws.
CheckInOpened performCheckInOpening(SqliteDatabase &db, const CheckInOpening &opening,
    const std::function<void(const QryScanBarcodeRow &)> &found = {},
    const std::function<void(const CheckInListed &)> &listed = {});
