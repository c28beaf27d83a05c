/*
 * Turns the generated school tables into the JSON a management server would send, as one object
 * keyed by download path. eachRow walks a table and hands each row to a converter lambda as a
 * column-to-value map. put appends the converted objects to whatever array is already stored under
 * the path. Barcodes are gathered per person before the Person rows are converted, and medical
 * condition lookups are split into one path per client. Null cells are sent as JSON null rather
 * than left out.
 */
#include "data/school_server_data.h"

#include <QHash>
#include <QJsonArray>
#include <QVariantMap>
#include <functional>

namespace {

// Each row of a table as column -> value.
void eachRow(const SchoolData &data, const QString &table, const std::function<void(const QVariantMap &)> &f)
{
    // Cells are read by position, so each row is expected to hold one value per column, in the
    // table's column order.
    const GeneratedTable &t = data.table(table);
    for (const QVariantList &r : t.rows) {
        // A fresh map is built per row. Converters read it through the const operator[], so a
        // column name the table lacks gives an invalid QVariant, which json turns into null
        // instead of failing.
        QVariantMap m;
        for (int c = 0; c < t.columns.size(); ++c)
            m.insert(t.columns.at(c), r.at(c));
        f(m);
    }
}

QJsonValue json(const QVariant &v)
{
    // A null cell becomes an explicit JSON null. Any other value goes through
    // QJsonValue::fromVariant, so qint64 cells come out as numbers and QString cells as strings.
    return v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(v);
}

// "18:00 - 19:00" -> ("18:00:00", "19:00:00")
QPair<QString, QString> times(const QString &range)
{
    // "18:00 - 19:00" splits into two parts. A value without the separator, such as "18:00", gives
    // one part, and any count other than two yields two empty strings, so both times are sent as
    // "".
    const QStringList parts = range.split(QStringLiteral(" - "));
    if (parts.size() != 2)
        return { QString(), QString() };
    return { parts.at(0) + QStringLiteral(":00"), parts.at(1) + QStringLiteral(":00") };
}

} // namespace

QJsonObject schoolServerData(const SchoolData &data)
{
    QJsonObject out;
    // put reads the array already under the path (empty when absent), appends one object per row
    // and writes it back. Calling it twice for the same path would therefore concatenate the two
    // results rather than replace the first.
    auto put = [&](const QString &path, const QString &table, const std::function<QJsonObject(const QVariantMap &)> &f) {
        QJsonArray a = out.value(path).toArray();
        eachRow(data, table, [&](const QVariantMap &m) { a.append(f(m)); });
        out.insert(path, a);
    };

    // Barcodes are grouped by PersonId before the Person pass. A person with several Barcode rows
    // gets them in table order, and one with none gets an empty array from barcodes.value.
    QHash<qint64, QStringList> barcodes;
    eachRow(data, "Barcode", [&](const QVariantMap &m) {
        barcodes[m.value("PersonId").toLongLong()].append(m.value("Barcode").toString());
    });

    put("/api/client", "Client", [](const QVariantMap &m) {
        return QJsonObject { { "clientId", json(m["ClientId"]) }, { "clientName", json(m["ClientName"]) },
            { "allowOvertraining", m["AllowOvertraining"].toLongLong() == 1 } };
    });
    // Captures barcodes by reference, so it relies on the grouping pass above having run first.
    put("/api/person", "Person", [&](const QVariantMap &m) {
        const qint64 id = m["PersonId"].toLongLong();
        // RoleId 16 is kept and any other value, null included, is sent as 14. A null AgreementNo
        // stays null, and any other value is sent as text. The flags are true only for exactly 1,
        // so 2 or null both read false.
        return QJsonObject { { "personId", id }, { "firstName", json(m["FirstName"]) },
            { "lastName", json(m["Surname"]) },
            { "personRoles", QJsonArray { m["RoleId"].toLongLong() == 16 ? 16 : 14 } },
            { "personStatus", json(m["Status"]) }, { "startDate", json(m["DateAdded"]) },
            { "dateLeft", json(m["DateLeft"]) }, { "dateOfBirth", json(m["DateOfBirth"]) },
            { "portraitImageUrl", json(m["ImageUrl"]) }, { "emailAddress", json(m["Email"]) },
            { "phoneNumber", json(m["Phone"]) },
            { "agreementRef", m["AgreementNo"].isNull() ? QJsonValue() : QJsonValue(m["AgreementNo"].toString()) },
            { "genderId", json(m["GenderId"]) }, { "photoConsent", m["PhotoConsent"].toLongLong() == 1 },
            { "hasOutstandingPayment", m["MissedPayment"].toLongLong() == 1 }, { "source", json(m["Source"]) },
            { "barcodes", QJsonArray::fromStringList(barcodes.value(id)) } };
    });
    put("/api/clientperson", "ClientPerson", [](const QVariantMap &m) {
        // Every client-person link is sent with status 1, whatever the row holds.
        return QJsonObject { { "clientId", json(m["ClientId"]) }, { "personId", json(m["PersonId"]) },
            { "role", json(m["RoleId"]) }, { "status", 1 } };
    });
    put("/api/session/instances", "SessionInstance", [](const QVariantMap &m) {
        // The session's Time range becomes two times with seconds, e.g. "18:00 - 19:00" gives
        // "18:00:00" and "19:00:00".
        const auto t = times(m["Time"].toString());
        return QJsonObject { { "clientId", json(m["ClientId"]) }, { "sessionId", json(m["SessionId"]) },
            { "sessionType", json(m["SessionType"]) }, { "sessionName", json(m["Name"]) },
            { "sessionLocationId", json(m["LocationId"]) }, { "sessionDate", json(m["SessionDate"]) },
            { "startTime", t.first }, { "endTime", t.second }, { "capacity", json(m["Capacity"]) },
            { "isOpen", m["IsOpen"].toLongLong() == 1 }, { "bookingCondition", json(m["BookingCondition"]) } };
    });
    put("/api/sessionperson", "SessionPerson", [](const QVariantMap &m) {
        return QJsonObject { { "sessionId", json(m["SessionId"]) }, { "personId", json(m["PersonId"]) } };
    });
    put("/api/sessionlocation", "SessionLocation", [](const QVariantMap &m) {
        return QJsonObject { { "id", json(m["LocationId"]) }, { "clientId", json(m["ClientId"]) },
            { "businessName", json(m["LocationName"]) } };
    });
    // Attendance rows have no id column, so ids are numbered here. The counter is captured by
    // reference and post-incremented, so the first row gets 1 and the second gets 2.
    qint64 attendanceId = 1;
    put("/api/attendance", "Attendance", [&](const QVariantMap &m) {
        return QJsonObject { { "id", attendanceId++ }, { "personId", json(m["PersonId"]) },
            { "sessionId", json(m["SessionId"]) }, { "sessionDate", json(m["SessionDate"]) },
            { "attendanceMethod", 1 }, { "isBooked", m["Booked"].toLongLong() == 1 },
            { "isAttended", m["Attended"].toLongLong() == 1 } };
    });
    put("/api/appointment", "Appointment", [](const QVariantMap &m) {
        const auto t = times(m["SessionTime"].toString());
        // An Attended value of exactly 1 gives attendee status 6; anything else, null included,
        // gives 1.
        const int status = m["Attended"].toLongLong() == 1 ? 6 : 1;
        return QJsonObject { { "appointmentId", json(m["AppointmentId"]) }, { "clientId", json(m["ClientId"]) },
            { "attendees", QJsonArray { QJsonObject { { "personId", json(m["PersonId"]) }, { "status", status } } } },
            { "sessionId", json(m["SessionId"]) }, { "appointmentName", json(m["AppointmentName"]) },
            { "appointmentType", 1 }, { "appointmentDate", json(m["SessionDate"]) }, { "startTime", t.first },
            { "endTime", t.second } };
    });
    put("/api/agreement", "Agreement", [](const QVariantMap &m) {
        return QJsonObject { { "agreementReference", json(m["AgreementRef"]) },
            { "agreementStartDate", json(m["StartDate"]) }, { "payerFirstName", json(m["PayerFirstName"]) },
            { "payerLastName", json(m["PayerLastName"]) }, { "payerMobileNumber", json(m["PayerMobile"]) },
            { "payerEmailAddress", json(m["PayerEmail"]) } };
    });
    put("/api/emergencycontact", "EmergencyContact", [](const QVariantMap &m) {
        return QJsonObject { { "emergencyContactId", json(m["EmergencyContactId"]) },
            { "forPersonId", json(m["PersonId"]) }, { "contactName", json(m["ContactName"]) },
            { "relation", json(m["Relation"]) }, { "phoneNumber", json(m["Phone"]) } };
    });
    put("/api/gradeperson", "Grade", [](const QVariantMap &m) {
        // Every grade row is reported as the current grade.
        return QJsonObject { { "personId", json(m["PersonId"]) }, { "gradeId", json(m["GradeId"]) },
            { "gradeName", json(m["Description"]) }, { "isCurrentGrade", true },
            { "clientStyleName", json(m["Style"]) } };
    });
    put("/api/interestperson", "Interest", [](const QVariantMap &m) {
        return QJsonObject { { "personId", json(m["PersonId"]) }, { "interestName", json(m["Description"]) } };
    });
    put("/api/licenceperson", "Licence", [](const QVariantMap &m) {
        return QJsonObject { { "personId", json(m["PersonId"]) }, { "licenceName", json(m["Description"]) },
            { "expiryDate", json(m["ExpiryDate"]) } };
    });
    put("/api/lookup/gender", "LookupGender", [](const QVariantMap &m) {
        return QJsonObject { { "key", json(m["GenderId"]) }, { "value", json(m["Description"]) } };
    });
    // Medical condition lookups are not one flat array. Each row goes under a path built from its
    // ClientId, e.g. ClientId 2 lands in "/api/client/2/medicalconditions". The array there is
    // read, extended and written back for every row, so rows of one client keep their table order.
    eachRow(data, "LookupMedicalCondition", [&](const QVariantMap &m) {
        const QString path = QStringLiteral("/api/client/%1/medicalconditions").arg(m["ClientId"].toLongLong());
        QJsonArray a = out.value(path).toArray();
        a.append(QJsonObject { { "id", json(m["MedicalConditionId"]) }, { "clientId", json(m["ClientId"]) },
            { "name", json(m["Description"]) } });
        out.insert(path, a);
    });
    put("/api/medicalcondition", "MedicalCondition", [](const QVariantMap &m) {
        return QJsonObject { { "personId", json(m["PersonId"]) }, { "medicalConditionId", json(m["MedicalId"]) } };
    });
    put("/api/package", "Package", [](const QVariantMap &m) {
        return QJsonObject { { "id", json(m["PackageId"]) }, { "name", json(m["Name"]) },
            { "weeklyLimit", json(m["WeeklySessions"]) }, { "monthlyLimit", json(m["MonthlySessions"]) } };
    });
    // Every package-person link is reported as active.
    put("/api/packageperson", "PackagePerson", [](const QVariantMap &m) {
        return QJsonObject { { "packageId", json(m["PackageId"]) }, { "personId", json(m["PersonId"]) },
            { "isActive", true } };
    });
    put("/api/packagesession", "PackageSession", [](const QVariantMap &m) {
        return QJsonObject { { "packageId", json(m["PackageId"]) }, { "sessionId", json(m["SessionId"]) } };
    });
    put("/api/source", "ProspectSource", [](const QVariantMap &m) {
        return QJsonObject { { "sourceId", json(m["SourceId"]) }, { "clientId", json(m["ClientId"]) },
            { "name", json(m["SourceName"]) } };
    });
    put("/api/stage", "ProspectStage", [](const QVariantMap &m) {
        return QJsonObject { { "stageId", json(m["StageId"]) }, { "availableToClientId", json(m["ClientId"]) },
            { "name", json(m["StageName"]) }, { "sortOrder", json(m["SortOrder"]) } };
    });
    put("/api/tagperson", "Tag", [](const QVariantMap &m) {
        return QJsonObject { { "personId", json(m["PersonId"]) }, { "tagName", json(m["Description"]) },
            { "tagColour", json(m["Colour"]) }, { "isActive", true } };
    });
    // Holds one member per put path plus one medical-conditions member per distinct ClientId in
    // LookupMedicalCondition.
    return out;
}
