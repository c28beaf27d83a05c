/*
 * Builds the answers a management server gives for each download path, as one JSON object keyed by
 * path, from the generated school tables. mapRows wraps each table row in a Row, which reads cells
 * by column name, and collects one JSON object per row from a converter lambda. Some converters
 * read lookups filled earlier in serverAnswers: barcodes per person, names per person and location
 * per session. Because the names are filled during the Person pass, that pass must run before the
 * Appointment pass. Optional person fields are left out when null, and fields the tables lack get
 * fixed values.
 */
#include "data/server_answers.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>

namespace {

// One generated row by column name.
class Row
{
public:
    // Row keeps references to the table and the row values, not copies, so it must not outlive
    // either. mapRows and the loops below create one for a single row at a time.
    Row(const GeneratedTable &t, const QVariantList &values)
        : m_t(t)
        , m_v(values)
    {
    }
    QVariant operator[](const char *column) const
    {
        // Each lookup searches the column list by name. An unknown column gives an invalid
        // QVariant, which integer reads as 0, text as an empty string and flag as false.
        const int c = m_t.column(QLatin1String(column));
        return c < 0 ? QVariant() : m_v.at(c);
    }
    qint64 integer(const char *column) const { return (*this)[column].toLongLong(); }
    QString text(const char *column) const { return (*this)[column].toString(); }
    // Any non-zero value counts as true, so 2 reads true as well as 1, while null reads false.
    bool flag(const char *column) const { return (*this)[column].toLongLong() != 0; }

private:
    const GeneratedTable &m_t;
    const QVariantList &m_v;
};

template <typename F> QJsonArray mapRows(const SchoolData &data, const char *table, F toObject)
{
    // Objects are appended in the table's row order.
    QJsonArray out;
    const GeneratedTable &t = data.table(QLatin1String(table));
    for (const QVariantList &values : t.rows)
        out.append(toObject(Row(t, values)));
    return out;
}

// A JSON member that the server leaves out when the value is missing.
void putText(QJsonObject &o, const char *key, const QVariant &v)
{
    // A null cell leaves the key out of the object entirely instead of writing null or an empty
    // string. Any other value is stored as text.
    if (!v.isNull())
        o.insert(QLatin1String(key), v.toString());
}

// "09:00 - 10:30" as the server's two "HH:mm:ss" times.
QPair<QString, QString> serverTimes(const QString &range)
{
    // parts.value gives an empty string for a missing part, and empty parts get no seconds. So
    // "09:00" gives ("09:00:00", ""), and an empty range gives two empty strings.
    const QStringList parts = range.split(QStringLiteral(" - "));
    auto withSeconds = [](const QString &t) { return t.isEmpty() ? t : t + QStringLiteral(":00"); };
    return { withSeconds(parts.value(0)), withSeconds(parts.value(1)) };
}

} // namespace

QJsonObject serverAnswers(const SchoolData &data)
{
    QJsonObject a;
    // groupId is fixed at 1 for every client.
    a.insert("/api/client", mapRows(data, "Client", [](const Row &r) {
        return QJsonObject { { "clientId", r.integer("ClientId") }, { "groupId", 1 },
            { "clientName", r.text("ClientName") }, { "allowOvertraining", r.flag("AllowOvertraining") } };
    }));
    // Each setting is answered as the client's own, with sourceClientId equal to clientId,
    // applicationType fixed at 3 and both hierarchy flags off.
    a.insert("/api/applicationsetting", mapRows(data, "AppSetting", [](const Row &r) {
        return QJsonObject { { "applicationType", 3 }, { "clientId", r.integer("ClientId") },
            { "sourceClientId", r.integer("ClientId") }, { "key", r.text("Key") }, { "value", r.text("Value") },
            { "hierarchyFlow", false }, { "hierarchyBlock", false } };
    }));
    a.insert("/api/sessionlocation", mapRows(data, "SessionLocation", [](const Row &r) {
        return QJsonObject { { "id", r.integer("LocationId") }, { "clientId", r.integer("ClientId") },
            { "businessName", r.text("LocationName") }, { "lineOne", QStringLiteral("1 High Street") } };
    }));
    a.insert("/api/lookup/gender", mapRows(data, "LookupGender", [](const Row &r) {
        return QJsonObject { { "key", r.integer("GenderId") }, { "value", r.text("Description") } };
    }));
    // Lookup conditions are grouped per client first because each client's list is answered under
    // its own path, e.g. ClientId 2 gives "/api/client/2/medicalconditions".
    QMap<qint64, QJsonArray> medicalOf;
    const GeneratedTable &lookupMedical = data.table(QStringLiteral("LookupMedicalCondition"));
    for (const QVariantList &values : lookupMedical.rows) {
        const Row r(lookupMedical, values);
        medicalOf[r.integer("ClientId")].append(QJsonObject { { "id", r.integer("MedicalConditionId") },
            { "clientId", r.integer("ClientId") }, { "name", r.text("Description") }, { "isChecked", false } });
    }
    for (auto it = medicalOf.cbegin(); it != medicalOf.cend(); ++it)
        a.insert(QStringLiteral("/api/client/%1/medicalconditions").arg(it.key()), it.value());
    a.insert("/api/source", mapRows(data, "ProspectSource", [](const Row &r) {
        QJsonObject o { { "sourceId", r.integer("SourceId") }, { "name", r.text("SourceName") },
            { "description", QString() }, { "hierarchyFlow", false } };
        // A null ClientId leaves clientId out rather than sending 0.
        if (!r["ClientId"].isNull())
            o.insert("clientId", r.integer("ClientId"));
        return o;
    }));
    a.insert("/api/stage", mapRows(data, "ProspectStage", [](const Row &r) {
        // The row's client is sent both as owner and as the client the stage is available to.
        return QJsonObject { { "stageId", r.integer("StageId") }, { "ownerClientId", r.integer("ClientId") },
            { "availableToClientId", r.integer("ClientId") }, { "name", r.text("StageName") },
            { "description", QString() }, { "sortOrder", r.integer("SortOrder") }, { "hierarchyFlow", false },
            { "isEditable", true }, { "isDeletable", false } };
    }));
    a.insert("/api/session/instances", mapRows(data, "SessionInstance", [](const Row &r) {
        const auto times = serverTimes(r.text("Time"));
        return QJsonObject { { "clientId", r.integer("ClientId") }, { "sessionId", r.integer("SessionId") },
            { "sessionType", r.integer("SessionType") }, { "sessionName", r.text("Name") },
            { "sessionLocationId", r.integer("LocationId") }, { "sessionDate", r.text("SessionDate") },
            { "startTime", times.first }, { "endTime", times.second },
            { "capacity", r.integer("Capacity") }, // 0: no limit, as the server sends it
            { "isOpen", r.flag("IsOpen") }, { "bookingCondition", r.integer("BookingCondition") } };
    }));
    // The client id comes from integer division, e.g. PackageId 23 gives clientId 2. Fees are
    // fixed at 0.
    a.insert("/api/package", mapRows(data, "Package", [](const Row &r) {
        // The generator numbers a school's packages from ten times its id.
        return QJsonObject { { "id", r.integer("PackageId") }, { "clientId", r.integer("PackageId") / 10 },
            { "name", r.text("Name") }, { "description", QString() }, { "weeklyLimit", r.integer("WeeklySessions") },
            { "monthlyLimit", r.integer("MonthlySessions") }, { "monthlyFee", 0 }, { "initialFee", 0 },
            { "isGroupPackage", false }, { "isHierarchyFlow", false } };
    }));
    a.insert("/api/packagesession", mapRows(data, "PackageSession", [](const Row &r) {
        return QJsonObject { { "packageId", r.integer("PackageId") }, { "sessionId", r.integer("SessionId") } };
    }));
    a.insert("/api/packageperson", mapRows(data, "PackagePerson", [](const Row &r) {
        return QJsonObject { { "packageId", r.integer("PackageId") }, { "personId", r.integer("PersonId") },
            { "isActive", true } };
    }));

    // Barcodes are grouped per person before the Person pass; a person without any gets an empty
    // array.
    QHash<qint64, QJsonArray> barcodesOf;
    const GeneratedTable &barcode = data.table(QStringLiteral("Barcode"));
    for (const QVariantList &values : barcode.rows) {
        const Row r(barcode, values);
        barcodesOf[r.integer("PersonId")].append(r.text("Barcode"));
    }
    // nameOf is filled while Person rows are converted and read later by the Appointment
    // converter. A person missing from Person gets empty first and last names there.
    QHash<qint64, QPair<QString, QString>> nameOf;
    a.insert("/api/person", mapRows(data, "Person", [&](const Row &r) {
        const qint64 id = r.integer("PersonId");
        nameOf.insert(id, { r.text("FirstName"), r.text("Surname") });
        // personRoles carries RoleId unchanged. Unlike the optional fields below, email and phone
        // are always present, as empty strings when null.
        QJsonObject o { { "personId", id }, { "firstName", r.text("FirstName") }, { "lastName", r.text("Surname") },
            { "personRoles", QJsonArray { r.integer("RoleId") } }, { "personStatus", r.integer("Status") },
            { "emailAddress", r.text("Email") }, { "phoneNumber", r.text("Phone") },
            { "genderId", r.integer("GenderId") }, { "photoConsent", r.flag("PhotoConsent") },
            { "hasOutstandingPayment", r.flag("MissedPayment") }, { "barcodes", barcodesOf.value(id) } };
        // Each optional field is omitted when its cell is null.
        putText(o, "startDate", r["DateAdded"]);
        putText(o, "dateLeft", r["DateLeft"]);
        putText(o, "dateOfBirth", r["DateOfBirth"]);
        putText(o, "portraitImageUrl", r["ImageUrl"]);
        putText(o, "agreementRef", r["AgreementNo"]);
        putText(o, "source", r["Source"]);
        return o;
    }));
    // Cross-training is always answered with an empty array.
    a.insert("/api/person/crosstraining", QJsonArray());
    a.insert("/api/clientperson", mapRows(data, "ClientPerson", [](const Row &r) {
        return QJsonObject { { "clientId", r.integer("ClientId") }, { "personId", r.integer("PersonId") },
            { "role", r.integer("RoleId") }, { "status", 1 } };
    }));
    a.insert("/api/sessionperson", mapRows(data, "SessionPerson", [](const Row &r) {
        return QJsonObject { { "sessionId", r.integer("SessionId") }, { "personId", r.integer("PersonId") } };
    }));
    // Pre-increment from 0 numbers attendance ids from 1 in row order.
    qint64 attendanceId = 0;
    a.insert("/api/attendance", mapRows(data, "Attendance", [&](const Row &r) {
        return QJsonObject { { "id", ++attendanceId }, { "personId", r.integer("PersonId") },
            { "sessionId", r.integer("SessionId") }, { "sessionDate", r.text("SessionDate") },
            { "attendanceMethod", 1 }, { "isBooked", r.flag("Booked") }, { "isAttended", r.flag("Attended") } };
    }));
    // Maps each SessionId to the LocationId of its SessionInstance rows. When several instances
    // share a session, the last row read wins. A session with no instance gives locationId 0
    // through locationOf.value.
    QHash<qint64, qint64> locationOf;
    const GeneratedTable &instance = data.table(QStringLiteral("SessionInstance"));
    for (const QVariantList &values : instance.rows) {
        const Row r(instance, values);
        locationOf.insert(r.integer("SessionId"), r.integer("LocationId"));
    }
    a.insert("/api/appointment", mapRows(data, "Appointment", [&](const Row &r) {
        const qint64 personId = r.integer("PersonId");
        const auto times = serverTimes(r.text("SessionTime"));
        // Status 13 is an attended appointment, 1 one still to come.
        const QJsonObject attendee { { "personId", personId }, { "firstName", nameOf.value(personId).first },
            { "lastName", nameOf.value(personId).second }, { "status", r.flag("Attended") ? 13 : 1 } };
        return QJsonObject { { "appointmentId", r.integer("AppointmentId") }, { "clientId", r.integer("ClientId") },
            { "attendees", QJsonArray { attendee } }, { "sessionId", r.integer("SessionId") },
            { "locationId", locationOf.value(r.integer("SessionId")) },
            { "appointmentName", r.text("AppointmentName") }, { "appointmentType", 1 },
            { "appointmentDate", r.text("SessionDate") }, { "startTime", times.first }, { "endTime", times.second },
            { "appointmentNotes", QString() } };
    }));
    a.insert("/api/tagperson", mapRows(data, "Tag", [](const Row &r) {
        return QJsonObject { { "personId", r.integer("PersonId") }, { "tagName", r.text("Description") },
            { "tagColour", r.text("Colour") }, { "isActive", true } };
    }));
    // clientStyleId is one plus the position in this list: Karate 1, Kickboxing 2, Jiu-Jitsu 3. A
    // style not in the list gives indexOf -1, so 0. Every grade is dated to the first day of the
    // data window.
    const QStringList styles { QStringLiteral("Karate"), QStringLiteral("Kickboxing"), QStringLiteral("Jiu-Jitsu") };
    a.insert("/api/gradeperson", mapRows(data, "Grade", [&](const Row &r) {
        return QJsonObject { { "personId", r.integer("PersonId") }, { "gradeId", r.integer("GradeId") },
            { "gradeName", r.text("Description") }, { "gradeDate", data.firstDay.toString(Qt::ISODate) },
            { "isCurrentGrade", true }, { "clientStyleId", 1 + styles.indexOf(r.text("Style")) },
            { "clientStyleName", r.text("Style") } };
    }));
    a.insert("/api/interestperson", mapRows(data, "Interest", [](const Row &r) {
        return QJsonObject { { "personId", r.integer("PersonId") }, { "interestName", r.text("Description") } };
    }));
    a.insert("/api/licenceperson", mapRows(data, "Licence", [](const Row &r) {
        return QJsonObject { { "personId", r.integer("PersonId") }, { "licenceName", r.text("Description") },
            { "expiryDate", r.text("ExpiryDate") } };
    }));
    a.insert("/api/emergencycontact", mapRows(data, "EmergencyContact", [](const Row &r) {
        return QJsonObject { { "emergencyContactId", r.integer("EmergencyContactId") },
            { "forPersonId", r.integer("PersonId") }, { "contactName", r.text("ContactName") },
            { "relation", r.text("Relation") }, { "phoneNumber", r.text("Phone") } };
    }));
    a.insert("/api/medicalcondition", mapRows(data, "MedicalCondition", [](const Row &r) {
        return QJsonObject { { "personId", r.integer("PersonId") }, { "medicalConditionId", r.integer("MedicalId") } };
    }));
    // Agreement ids are numbered from 1 in row order, and no agreement is reported as having an
    // outstanding payment.
    qint64 agreementId = 0;
    a.insert("/api/agreement", mapRows(data, "Agreement", [&](const Row &r) {
        return QJsonObject { { "agreementId", ++agreementId }, { "agreementReference", r.text("AgreementRef") },
            { "agreementStartDate", r.text("StartDate") }, { "payerFirstName", r.text("PayerFirstName") },
            { "payerLastName", r.text("PayerLastName") }, { "payerMobileNumber", r.text("PayerMobile") },
            { "payerEmailAddress", r.text("PayerEmail") }, { "hasOutstandingPayment", false } };
    }));
    return a;
}
