/*
 * Declares the record types that server answers are read into. Each class derives from ApiRecord
 * with itself as the argument, names itself in kClassName for toString, and holds one ApiField per
 * JSON key. Its fields() table lists those members, and ApiRecord does all reading, writing,
 * comparing and hashing from that table. The free qHash beside each class forwards to the record's
 * hash. In every class here, each member appears in the table in declaration order.
 */
#pragma once

#include "api/records/api_record.h"

// The records of the server's answers. Each field is read strictly by its
// JSON type (ApiRecordError on a wrong one), absent when missing or null,
// and reads its default then. Field order is the table order of each type.

class ApiAgreementStruct : public ApiRecord<ApiAgreementStruct>
{
public:
    // toString puts this name before the JSON of the present fields in parentheses.
    static constexpr const char *kClassName = "ApiAgreementStruct";
    // Read as a whole number: 7 and 7.0 are taken, while 7.5 or the text "7" throws
    // ApiRecordError.
    ApiField<qint64> agreementId;
    ApiField<QString> agreementReference;
    // Dates are kept as the server's text; nothing in these records parses or checks them.
    ApiField<QString> agreementStartDate;
    ApiField<QString> payerFirstName;
    ApiField<QString> payerLastName;
    ApiField<QString> payerMobileNumber;
    ApiField<QString> payerEmailAddress;
    // An absent flag reads false; test has() when a missing value must be told apart from a false
    // sent by the server.
    ApiField<bool> hasOutstandingPayment;

    // Keys must match the server's JSON names exactly. A misspelt key leaves its field absent
    // without any error, since a missing key is not one.
    static auto fields()
    {
        return std::make_tuple(field("agreementId", &ApiAgreementStruct::agreementId),
            field("agreementReference", &ApiAgreementStruct::agreementReference),
            field("agreementStartDate", &ApiAgreementStruct::agreementStartDate),
            field("payerFirstName", &ApiAgreementStruct::payerFirstName),
            field("payerLastName", &ApiAgreementStruct::payerLastName),
            field("payerMobileNumber", &ApiAgreementStruct::payerMobileNumber),
            field("payerEmailAddress", &ApiAgreementStruct::payerEmailAddress),
            field("hasOutstandingPayment", &ApiAgreementStruct::hasOutstandingPayment));
    }
};
// Lets QHash and QSet key on the record; records equal under operator== give the same hash.
inline size_t qHash(const ApiAgreementStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiAppSettingStruct : public ApiRecord<ApiAppSettingStruct>
{
public:
    static constexpr const char *kClassName = "ApiAppSettingStruct";
    ApiField<qint64> applicationType;
    ApiField<qint64> clientId;
    ApiField<qint64> sourceClientId;
    // Both key and value are texts here, unlike ApiLookupKeyValueStruct, whose key is a number.
    ApiField<QString> key;
    ApiField<QString> value;
    ApiField<bool> hierarchyFlow;
    ApiField<bool> hierarchyBlock;

    // The tuple order sets the read order, and so which wrong-typed key an error names when
    // several are wrong.
    static auto fields()
    {
        return std::make_tuple(field("applicationType", &ApiAppSettingStruct::applicationType),
            field("clientId", &ApiAppSettingStruct::clientId),
            field("sourceClientId", &ApiAppSettingStruct::sourceClientId), field("key", &ApiAppSettingStruct::key),
            field("value", &ApiAppSettingStruct::value), field("hierarchyFlow", &ApiAppSettingStruct::hierarchyFlow),
            field("hierarchyBlock", &ApiAppSettingStruct::hierarchyBlock));
    }
};
inline size_t qHash(const ApiAppSettingStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiAttendeesStruct : public ApiRecord<ApiAttendeesStruct>
{
public:
    // Used in this file as the element type of ApiAppointmentStruct::attendees.
    static constexpr const char *kClassName = "ApiAttendeesStruct";
    ApiField<qint64> personId;
    ApiField<QString> firstName;
    ApiField<QString> lastName;
    // A plain number here, not read through any enum name.
    ApiField<qint64> status;

    static auto fields()
    {
        return std::make_tuple(field("personId", &ApiAttendeesStruct::personId),
            field("firstName", &ApiAttendeesStruct::firstName), field("lastName", &ApiAttendeesStruct::lastName),
            field("status", &ApiAttendeesStruct::status));
    }
};
// Also serves the appointment hash, which hashes its attendees list through each element's qHash.
inline size_t qHash(const ApiAttendeesStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiAppointmentStruct : public ApiRecord<ApiAppointmentStruct>
{
public:
    static constexpr const char *kClassName = "ApiAppointmentStruct";
    ApiField<qint64> appointmentId;
    ApiField<qint64> clientId;
    // Each object element goes through ApiAttendeesStruct::fromMap and non-objects are skipped.
    // One wrong-typed field inside an attendee throws for the whole appointment. An absent or
    // non-array value leaves the field absent, reading as an empty list.
    ApiField<QList<ApiAttendeesStruct>> attendees;
    ApiField<qint64> sessionId;
    ApiField<qint64> locationId;
    ApiField<QString> appointmentName;
    ApiField<qint64> appointmentType;
    ApiField<QString> appointmentDate;
    // Times, like dates, stay as text.
    ApiField<QString> startTime;
    ApiField<QString> endTime;
    ApiField<QString> appointmentNotes;

    static auto fields()
    {
        // Two appointments are equal when every defaulted field matches. The attendee lists are
        // compared element by element under the same rule, so order matters.
        return std::make_tuple(field("appointmentId", &ApiAppointmentStruct::appointmentId),
            field("clientId", &ApiAppointmentStruct::clientId), field("attendees", &ApiAppointmentStruct::attendees),
            field("sessionId", &ApiAppointmentStruct::sessionId),
            field("locationId", &ApiAppointmentStruct::locationId),
            field("appointmentName", &ApiAppointmentStruct::appointmentName),
            field("appointmentType", &ApiAppointmentStruct::appointmentType),
            field("appointmentDate", &ApiAppointmentStruct::appointmentDate),
            field("startTime", &ApiAppointmentStruct::startTime), field("endTime", &ApiAppointmentStruct::endTime),
            field("appointmentNotes", &ApiAppointmentStruct::appointmentNotes));
    }
};
inline size_t qHash(const ApiAppointmentStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiAttendanceStruct : public ApiRecord<ApiAttendanceStruct>
{
public:
    static constexpr const char *kClassName = "ApiAttendanceStruct";
    ApiField<qint64> id;
    ApiField<qint64> personId;
    ApiField<qint64> sessionId;
    ApiField<QString> sessionDate;
    ApiField<qint64> attendanceMethod;
    ApiField<bool> isBooked;
    // A record without isAttended compares equal to one whose isAttended is false.
    ApiField<bool> isAttended;

    static auto fields()
    {
        // A null id reads as absent, and its hash is the same as for id 0.
        return std::make_tuple(field("id", &ApiAttendanceStruct::id), field("personId", &ApiAttendanceStruct::personId),
            field("sessionId", &ApiAttendanceStruct::sessionId),
            field("sessionDate", &ApiAttendanceStruct::sessionDate),
            field("attendanceMethod", &ApiAttendanceStruct::attendanceMethod),
            field("isBooked", &ApiAttendanceStruct::isBooked), field("isAttended", &ApiAttendanceStruct::isAttended));
    }
};
inline size_t qHash(const ApiAttendanceStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiClientPersonStruct : public ApiRecord<ApiClientPersonStruct>
{
public:
    static constexpr const char *kClassName = "ApiClientPersonStruct";
    ApiField<qint64> clientId;
    ApiField<qint64> personId;
    // Role and status are plain numbers; nothing here maps them to names.
    ApiField<qint64> role;
    ApiField<qint64> status;

    static auto fields()
    {
        return std::make_tuple(field("clientId", &ApiClientPersonStruct::clientId),
            field("personId", &ApiClientPersonStruct::personId), field("role", &ApiClientPersonStruct::role),
            field("status", &ApiClientPersonStruct::status));
    }
};
inline size_t qHash(const ApiClientPersonStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiClientStruct : public ApiRecord<ApiClientStruct>
{
public:
    static constexpr const char *kClassName = "ApiClientStruct";
    ApiField<qint64> clientId;
    ApiField<qint64> groupId;
    ApiField<QString> clientName;
    // Read strictly as true or false; a 0 or 1 from the server throws instead of converting.
    ApiField<bool> allowOvertraining;

    static auto fields()
    {
        return std::make_tuple(field("clientId", &ApiClientStruct::clientId),
            field("groupId", &ApiClientStruct::groupId), field("clientName", &ApiClientStruct::clientName),
            field("allowOvertraining", &ApiClientStruct::allowOvertraining));
    }
};
inline size_t qHash(const ApiClientStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiGradePersonStruct : public ApiRecord<ApiGradePersonStruct>
{
public:
    static constexpr const char *kClassName = "ApiGradePersonStruct";
    ApiField<qint64> personId;
    ApiField<qint64> gradeId;
    ApiField<QString> gradeName;
    ApiField<QString> gradeDate;
    // An absent isCurrentGrade reads false, just like an explicit false.
    ApiField<bool> isCurrentGrade;
    ApiField<qint64> clientStyleId;
    ApiField<QString> clientStyleName;

    static auto fields()
    {
        return std::make_tuple(field("personId", &ApiGradePersonStruct::personId),
            field("gradeId", &ApiGradePersonStruct::gradeId), field("gradeName", &ApiGradePersonStruct::gradeName),
            field("gradeDate", &ApiGradePersonStruct::gradeDate),
            field("isCurrentGrade", &ApiGradePersonStruct::isCurrentGrade),
            field("clientStyleId", &ApiGradePersonStruct::clientStyleId),
            field("clientStyleName", &ApiGradePersonStruct::clientStyleName));
    }
};
inline size_t qHash(const ApiGradePersonStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiLookupKeyValueStruct : public ApiRecord<ApiLookupKeyValueStruct>
{
public:
    static constexpr const char *kClassName = "ApiLookupKeyValueStruct";
    // The key is a number here, so {"key":"3"} throws ApiRecordError, while {"key":3} reads 3.
    ApiField<qint64> key;
    ApiField<QString> value;

    static auto fields()
    {
        return std::make_tuple(
            field("key", &ApiLookupKeyValueStruct::key), field("value", &ApiLookupKeyValueStruct::value));
    }
};
inline size_t qHash(const ApiLookupKeyValueStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiLookupMedicalStruct : public ApiRecord<ApiLookupMedicalStruct>
{
public:
    static constexpr const char *kClassName = "ApiLookupMedicalStruct";
    ApiField<qint64> id;
    ApiField<qint64> clientId;
    ApiField<QString> name;
    // An absent isChecked reads false.
    ApiField<bool> isChecked;

    static auto fields()
    {
        return std::make_tuple(field("id", &ApiLookupMedicalStruct::id),
            field("clientId", &ApiLookupMedicalStruct::clientId), field("name", &ApiLookupMedicalStruct::name),
            field("isChecked", &ApiLookupMedicalStruct::isChecked));
    }
};
inline size_t qHash(const ApiLookupMedicalStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiPackagePersonStruct : public ApiRecord<ApiPackagePersonStruct>
{
public:
    static constexpr const char *kClassName = "ApiPackagePersonStruct";
    ApiField<qint64> packageId;
    ApiField<qint64> personId;
    // isActive absent and isActive false give equal records and equal hashes.
    ApiField<bool> isActive;

    static auto fields()
    {
        return std::make_tuple(field("packageId", &ApiPackagePersonStruct::packageId),
            field("personId", &ApiPackagePersonStruct::personId), field("isActive", &ApiPackagePersonStruct::isActive));
    }
};
inline size_t qHash(const ApiPackagePersonStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiPackageSessionStruct : public ApiRecord<ApiPackageSessionStruct>
{
public:
    static constexpr const char *kClassName = "ApiPackageSessionStruct";
    // A record with neither key present reads as two zeros and equals one sent with explicit
    // zeros.
    ApiField<qint64> packageId;
    ApiField<qint64> sessionId;

    static auto fields()
    {
        return std::make_tuple(field("packageId", &ApiPackageSessionStruct::packageId),
            field("sessionId", &ApiPackageSessionStruct::sessionId));
    }
};
inline size_t qHash(const ApiPackageSessionStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiPackageStruct : public ApiRecord<ApiPackageStruct>
{
public:
    static constexpr const char *kClassName = "ApiPackageStruct";
    ApiField<qint64> id;
    ApiField<qint64> clientId;
    ApiField<QString> name;
    ApiField<QString> description;
    ApiField<qint64> weeklyLimit;
    ApiField<qint64> monthlyLimit;
    // Amounts are whole numbers, so a fractional fee such as 12.5 throws rather than being
    // rounded.
    ApiField<qint64> monthlyFee;
    ApiField<qint64> initialFee;
    ApiField<bool> isGroupPackage;
    ApiField<bool> isHierarchyFlow;

    static auto fields()
    {
        return std::make_tuple(field("id", &ApiPackageStruct::id), field("clientId", &ApiPackageStruct::clientId),
            field("name", &ApiPackageStruct::name), field("description", &ApiPackageStruct::description),
            field("weeklyLimit", &ApiPackageStruct::weeklyLimit),
            field("monthlyLimit", &ApiPackageStruct::monthlyLimit), field("monthlyFee", &ApiPackageStruct::monthlyFee),
            field("initialFee", &ApiPackageStruct::initialFee),
            field("isGroupPackage", &ApiPackageStruct::isGroupPackage),
            field("isHierarchyFlow", &ApiPackageStruct::isHierarchyFlow));
    }
};
inline size_t qHash(const ApiPackageStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiPersonStruct : public ApiRecord<ApiPersonStruct>
{
public:
    static constexpr const char *kClassName = "ApiPersonStruct";
    ApiField<qint64> personId;
    ApiField<QString> firstName;
    ApiField<QString> lastName;
    // Each element must be a whole number and a null element throws. An absent or non-array value
    // leaves the field absent.
    ApiField<QList<qint64>> personRoles;
    // Read as a number, not as the names ApiPersonStatusEnum serialises, so "Active" here throws.
    ApiField<qint64> personStatus;
    ApiField<QString> startDate;
    ApiField<QString> dateLeft;
    ApiField<QString> dateOfBirth;
    ApiField<QString> portraitImageUrl;
    ApiField<QString> emailAddress;
    ApiField<QString> phoneNumber;
    ApiField<QString> agreementRef;
    ApiField<qint64> genderId;
    ApiField<bool> photoConsent;
    ApiField<bool> hasOutstandingPayment;
    ApiField<QString> source;
    // Each element goes through the text reader, so a number element such as 42 throws.
    ApiField<QStringList> barcodes;

    static auto fields()
    {
        // Seventeen entries, one per member; a new member must be added here to be read at all.
        return std::make_tuple(field("personId", &ApiPersonStruct::personId),
            field("firstName", &ApiPersonStruct::firstName), field("lastName", &ApiPersonStruct::lastName),
            field("personRoles", &ApiPersonStruct::personRoles), field("personStatus", &ApiPersonStruct::personStatus),
            field("startDate", &ApiPersonStruct::startDate), field("dateLeft", &ApiPersonStruct::dateLeft),
            field("dateOfBirth", &ApiPersonStruct::dateOfBirth),
            field("portraitImageUrl", &ApiPersonStruct::portraitImageUrl),
            field("emailAddress", &ApiPersonStruct::emailAddress), field("phoneNumber", &ApiPersonStruct::phoneNumber),
            field("agreementRef", &ApiPersonStruct::agreementRef), field("genderId", &ApiPersonStruct::genderId),
            field("photoConsent", &ApiPersonStruct::photoConsent),
            field("hasOutstandingPayment", &ApiPersonStruct::hasOutstandingPayment),
            field("source", &ApiPersonStruct::source), field("barcodes", &ApiPersonStruct::barcodes));
    }
};
inline size_t qHash(const ApiPersonStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiProspectSourceStruct : public ApiRecord<ApiProspectSourceStruct>
{
public:
    static constexpr const char *kClassName = "ApiProspectSourceStruct";
    ApiField<qint64> sourceId;
    ApiField<qint64> clientId;
    ApiField<QString> name;
    ApiField<QString> description;
    ApiField<bool> hierarchyFlow;

    static auto fields()
    {
        return std::make_tuple(field("sourceId", &ApiProspectSourceStruct::sourceId),
            field("clientId", &ApiProspectSourceStruct::clientId), field("name", &ApiProspectSourceStruct::name),
            field("description", &ApiProspectSourceStruct::description),
            field("hierarchyFlow", &ApiProspectSourceStruct::hierarchyFlow));
    }
};
inline size_t qHash(const ApiProspectSourceStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiProspectStageStruct : public ApiRecord<ApiProspectStageStruct>
{
public:
    static constexpr const char *kClassName = "ApiProspectStageStruct";
    ApiField<qint64> stageId;
    ApiField<qint64> ownerClientId;
    ApiField<qint64> availableToClientId;
    ApiField<QString> name;
    ApiField<QString> description;
    // An absent sortOrder reads 0, the same as an explicit 0; nothing in these records sorts by
    // it.
    ApiField<qint64> sortOrder;
    ApiField<bool> hierarchyFlow;
    ApiField<bool> isEditable;
    ApiField<bool> isDeletable;

    static auto fields()
    {
        return std::make_tuple(field("stageId", &ApiProspectStageStruct::stageId),
            field("ownerClientId", &ApiProspectStageStruct::ownerClientId),
            field("availableToClientId", &ApiProspectStageStruct::availableToClientId),
            field("name", &ApiProspectStageStruct::name), field("description", &ApiProspectStageStruct::description),
            field("sortOrder", &ApiProspectStageStruct::sortOrder),
            field("hierarchyFlow", &ApiProspectStageStruct::hierarchyFlow),
            field("isEditable", &ApiProspectStageStruct::isEditable),
            field("isDeletable", &ApiProspectStageStruct::isDeletable));
    }
};
inline size_t qHash(const ApiProspectStageStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}

class ApiSessionInstanceStruct : public ApiRecord<ApiSessionInstanceStruct>
{
public:
    static constexpr const char *kClassName = "ApiSessionInstanceStruct";
    ApiField<qint64> clientId;
    ApiField<qint64> sessionId;
    ApiField<qint64> sessionType;
    ApiField<QString> sessionName;
    ApiField<qint64> sessionLocationId;
    ApiField<QString> sessionDate;
    ApiField<QString> startTime;
    ApiField<QString> endTime;
    // An absent capacity reads 0 through operator(); only has() tells it from a server-sent 0.
    ApiField<qint64> capacity;
    ApiField<bool> isOpen;
    ApiField<qint64> bookingCondition;

    static auto fields()
    {
        // Eleven entries in declaration order; a wrong type in clientId is reported before any
        // later field is read.
        return std::make_tuple(field("clientId", &ApiSessionInstanceStruct::clientId),
            field("sessionId", &ApiSessionInstanceStruct::sessionId),
            field("sessionType", &ApiSessionInstanceStruct::sessionType),
            field("sessionName", &ApiSessionInstanceStruct::sessionName),
            field("sessionLocationId", &ApiSessionInstanceStruct::sessionLocationId),
            field("sessionDate", &ApiSessionInstanceStruct::sessionDate),
            field("startTime", &ApiSessionInstanceStruct::startTime),
            field("endTime", &ApiSessionInstanceStruct::endTime),
            field("capacity", &ApiSessionInstanceStruct::capacity), field("isOpen", &ApiSessionInstanceStruct::isOpen),
            field("bookingCondition", &ApiSessionInstanceStruct::bookingCondition));
    }
};
// Lets session instances be stored in QSet or QHash, with equal records hashing alike.
inline size_t qHash(const ApiSessionInstanceStruct &r, size_t seed = 0)
{
    return r.hash(seed);
}
