#include "core/business_functions.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "sync/imports/import_support.h"
#include "sync/imports_seam.h"

#include <QFuture>

// The device keeps a window of data: rows dated before the first day of the
// previous month, people who left or were closed, and records whose person
// or school is gone are deleted, one statement at a time in this order (the
// person delete first, so the records of the people it removes go too).
// Rows waiting for upload are never deleted, whatever their age or owner.
// While no school is known at all the school-based deletes wait, so a device
// whose school list has not arrived keeps what hangs on its schools.

namespace {

enum class Bind { None, CutOff, Today };

struct CleanUp
{
    const char *sql;
    Bind bind;
};

#define NOT_WAITING "SyncComplete NOT IN " ROSTELA_SYNC_WAITING_STATES
#define UNKNOWN_PERSON "PersonId NOT IN (SELECT PersonId FROM Person)"
// A NULL ClientId is no missing school; ClientId 0 is.
#define UNKNOWN_SCHOOL                                                                                                 \
    "(ClientId NOT IN (SELECT ClientId FROM Client WHERE ClientId IS NOT NULL) AND EXISTS (SELECT 1 FROM Client))"

const CleanUp kCleanUps[] = {
    { "DELETE FROM Person WHERE " NOT_WAITING " AND ((SyncComplete = 1 AND Status IN (4, 17)) "
      "OR (DateLeft IS NOT NULL AND date(DateLeft) <= date(?, '-30 days')))",
        Bind::Today },
    { "DELETE FROM Appointment WHERE " NOT_WAITING " AND ((SyncComplete = 1 AND SessionDate < ?) OR " UNKNOWN_SCHOOL ")",
        Bind::CutOff },
    { "DELETE FROM Attendance WHERE SyncComplete = 1 AND SessionDate < ?", Bind::CutOff },
    { "DELETE FROM EmergencyContact WHERE " NOT_WAITING " AND " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM Grade WHERE " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM Interest WHERE " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM Licence WHERE " UNKNOWN_PERSON " OR ExpiryDate < ?", Bind::CutOff },
    { "DELETE FROM MedicalCondition WHERE " NOT_WAITING " AND " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM PackagePerson WHERE " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM SessionInstance WHERE " NOT_WAITING " AND SessionDate < ?", Bind::CutOff },
    { "DELETE FROM SessionNote WHERE SyncComplete = 1 AND CreatedDate < ?", Bind::CutOff },
    { "DELETE FROM SessionPerson WHERE " NOT_WAITING " AND " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM StudentNote WHERE " NOT_WAITING " AND ((SyncComplete = 1 AND CreatedDate < ?) OR " UNKNOWN_SCHOOL ")",
        Bind::CutOff },
    { "DELETE FROM Tag WHERE " UNKNOWN_PERSON, Bind::None },
    { "DELETE FROM ClientPerson WHERE " UNKNOWN_SCHOOL, Bind::None },
    { "DELETE FROM SessionLocation WHERE " UNKNOWN_SCHOOL, Bind::None },
    { "DELETE FROM AppSetting WHERE " UNKNOWN_SCHOOL, Bind::None },
    { "DELETE FROM LookupMedicalCondition WHERE " UNKNOWN_SCHOOL, Bind::None },
    { "DELETE FROM ProspectStage WHERE " UNKNOWN_SCHOOL, Bind::None },
    { "DELETE FROM ProspectSource WHERE " UNKNOWN_SCHOOL, Bind::None },
};

#undef NOT_WAITING
#undef UNKNOWN_PERSON
#undef UNKNOWN_SCHOOL

} // namespace

QCoro::Task<void> cleanDatabase()
{
    const QString pattern = QStringLiteral("yyyy-MM-dd");
    const QString cutOff = getDataStartDate(pattern);
    const QString today = Clock::instance().nowUtc().date().toString(pattern);
    for (const CleanUp &c : kCleanUps) {
        QVariantList values;
        if (c.bind == Bind::CutOff)
            values = { cutOff };
        else if (c.bind == Bind::Today)
            values = { today };
        // One statement per job: the screens' queries interleave between them.
        QFuture<void> done
            = SQLiteManager::instance().run([sql = c.sql, values](SqliteDatabase &db) { db.execute(sql, values); });
        co_await done;
    }
}
