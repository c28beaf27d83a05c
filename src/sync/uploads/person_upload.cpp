#include "api/endpoints/import_calls.h"
#include "api/endpoints/upload_calls.h"
#include "db/rows/upload_rows.h"
#include "db/sqlite_manager.h"
#include "db/sync_states.h"
#include "sync/imports/import_steps.h"
#include "sync/sync_logging.h"
#include "sync/uploads/lost_creates.h"
#include "sync/uploads/upload_state.h"
#include "sync/uploads/upload_steps.h"

#include <QDebug>
#include <QFuture>
#include <QJsonObject>
#include <QSet>
#include <optional>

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

// A new person's natural key: names, date of birth, contact and gender, as
// sent; a server record with it is taken for the row only when it is of the
// row's school. Names alone tell nobody apart.
LostCreates::Row lostCreate(const LocalStudentsRow &row)
{
    LostCreates::Row lost;
    lost.key = QString::number(row.personId());
    const auto empty = [](const std::optional<QString> &t) { return t.value_or(QString()).isEmpty(); };
    lost.thin = empty(row.dateOfBirth()) && empty(row.email()) && empty(row.phone());
    lost.matches = [row](const QJsonObject &record,
                       const LostCreates::Holdings &held) -> std::optional<LostCreates::Match> {
        using namespace lost_creates;
        if (!sameText(record.value(QLatin1String("firstName")), row.firstName())
            || !sameText(record.value(QLatin1String("lastName")), row.surname())
            || !sameDate(record.value(QLatin1String("dateOfBirth")), row.dateOfBirth())
            || !sameText(record.value(QLatin1String("emailAddress")), row.email())
            || !sameText(record.value(QLatin1String("phoneNumber")), row.phone())
            || record.value(QLatin1String("genderId")).toInteger(0) != row.genderId())
            return std::nullopt;
        LostCreates::Match m = LostCreates::Match::byId(record.value(QLatin1String("personId")));
        const QSet<qint64> schools = m.id ? held.schoolsOf.value(*m.id) : QSet<qint64>();
        m.school = schools.isEmpty()          ? LostCreates::School::Unknown
            : schools.contains(row.clientId()) ? LostCreates::School::Same
                                               : LostCreates::School::Other;
        return m;
    };
    return lost;
}

// The people the device holds that a server record of the row's names could be.
LostCreates::Known knownNamesakes(const LocalStudentsRow &row)
{
    return { "SELECT PersonId AS Id FROM Person WHERE PersonId > 0 AND lower(trim(FirstName)) = lower(trim(?)) "
             "AND lower(trim(Surname)) = lower(trim(?))",
        { row.firstName(), row.surname().value_or(QString()) } };
}

} // namespace

QCoro::Task<void> uploadPerson(SyncRun &run, QString token)
{
    QCoro::Task<LostCreates> opened = LostCreates::open({ QStringLiteral("uploadPerson"), QStringLiteral("Person"),
        // New people are the few rows of negative id: read from the table itself.
        "SELECT CAST(PersonId AS TEXT), SyncComplete FROM Person NOT INDEXED WHERE PersonId < 0 "
        "AND " ROSTELA_SYNC_WAITING,
        lost_creates::fetchPeople(
            [token](int page, QString since) { return ApiGetPersonCall::call(token, personPageQuery(page, since, 1)); },
            kPersonPageSize,
            [token](QString since) { return ApiGetClientPersonsCall::call(token, clientPersonQuery(since)); }) });
    LostCreates lost = co_await opened;
    run.throwIfCancelled();
    QCoro::Task<void> taken = updateSyncState(SyncTable::Person);
    co_await taken;
    run.throwIfCancelled();
    QCoro::Task<QList<LocalStudentsRow>> selected = SQLiteManager::instance().localStudents();
    const QList<LocalStudentsRow> rows = co_await selected;
    run.throwIfCancelled();

    for (const LocalStudentsRow &row : rows) {
        const qint64 localId = row.personId();
        const QString key = QString::number(localId);
        QCoro::Task<LostCreates::Lookup> looked = lost.check(run, lostCreate(row));
        const LostCreates::Lookup found = co_await looked;
        if (found.verdict == LostCreates::Verdict::Wait)
            continue;
        if (found.verdict == LostCreates::Verdict::Adopt) {
            QCoro::Task<void> rewritten
                = rewritePersonId(localId, *lost_creates::idOf(found.record.value(QLatin1String("personId"))));
            co_await rewritten;
            QCoro::Task<void> settled = lost.settled(key);
            co_await settled;
            continue;
        }
        std::optional<QString> dateOfBirth = row.dateOfBirth();
        if (dateOfBirth && dateOfBirth->isEmpty())
            dateOfBirth.reset();
        QCoro::Task<ApiCallResponse> call = lost.send(run, key, [&row, dateOfBirth, token] {
            return ApiPostPersonCall::call(row.clientId(), dateOfBirth, row.email(), row.firstName(),
                row.genderId(), row.surname().value_or(QString()), row.phone(), row.emailOptIn() == 1,
                row.phoneOptIn() == 1, row.photoConsent() == 1, row.roleId(), row.sourceId(), row.stageId(), token);
        }, knownNamesakes(row));
        const ApiCallResponse response = co_await call;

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
