#include "db/queries/query_indexes.h"

#include "db/sqlite_database.h"

void performCreateQueryIndexes(SqliteDatabase &db)
{
    static constexpr const char *kIndexes[] = {
        "CREATE INDEX IF NOT EXISTS ixSessionInstanceDate ON SessionInstance (SessionDate)",
        "CREATE INDEX IF NOT EXISTS ixAttendanceOccurrence ON Attendance (SessionId, SessionDate)",
        "CREATE INDEX IF NOT EXISTS ixAppointmentOccurrence ON Appointment (SessionId, SessionDate)",
        "CREATE INDEX IF NOT EXISTS ixAppointmentPersonOccurrence ON Appointment (PersonId, SessionId, SessionDate)",
        "CREATE INDEX IF NOT EXISTS ixSessionPersonPerson ON SessionPerson (PersonId)",
        "CREATE INDEX IF NOT EXISTS ixBarcodeCode ON Barcode (Barcode)",
        "CREATE INDEX IF NOT EXISTS ixClientPersonRole ON ClientPerson (PersonId, RoleId)",
        "CREATE INDEX IF NOT EXISTS ixPackageSessionPackage ON PackageSession (PackageId)",
        "CREATE INDEX IF NOT EXISTS ixMedicalConditionId ON LookupMedicalCondition (MedicalConditionId)",
        "CREATE INDEX IF NOT EXISTS ixEmergencyContactPerson ON EmergencyContact (PersonId)",
    };
    db.transaction([&] {
        for (const char *sql : kIndexes)
            db.executeScript(sql);
    });
}
