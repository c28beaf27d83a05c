#pragma once

#include "api/api_call_response.h"
#include "api/ff_api_interceptor.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The uploads of the sync runner, one request per waiting row, JSON bodies.

// POST "/api/person" through [RemoveNullInterceptor]; on 2xx the raw body is the new person id.
class ApiPostPersonCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 schoolId, std::optional<QString> dateOfBirth,
        std::optional<QString> email, QString firstName, qint64 genderId, QString surname,
        std::optional<QString> mobile, bool emailOptIn, bool mobileOptIn, bool photoConsent, qint64 roleId,
        std::optional<qint64> prospectSourceId, std::optional<qint64> prospectStageId, QString token);
    static const QList<std::shared_ptr<FFApiInterceptor>> &interceptors();
};

// PUT "/api/attendance": an array of one attendance.
class ApiPutAttendanceCall
{
public:
    static QCoro::Task<ApiCallResponse> call(
        bool attended, bool booked, qint64 personId, QString sessionDate, qint64 sessionId, QString token);
};

// POST "/api/appointment"; on 2xx the created appointment, 422 when refused.
class ApiPostAppointmentCall
{
public:
    static QCoro::Task<ApiCallResponse> call(
        qint64 schoolId, bool attended, qint64 personId, QString sessionDate, qint64 sessionId, QString token);
};

// PATCH "/api/appointment"; the key is "appointmentID", capital "ID".
class ApiPatchAppointmentCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 appointmentId, qint64 status, qint64 personId, QString token);
};

// POST "/api/session/{id}/person": an array holding the one person id.
class ApiPostSessionPersonCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 personId, qint64 sessionId, QString token);
};

// POST "/api/emergencycontact"
class ApiPostEmergencyContactCall
{
public:
    static QCoro::Task<ApiCallResponse> call(
        QString contactName, QString mobile, qint64 personId, QString relationship, QString token);
};

// POST "/api/medicalcondition"
class ApiPostMedicalConditionCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 conditionId, qint64 personId, QString token);
};

// POST "/api/person/{id}/note"
class ApiPostStudentNoteCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 schoolId, QString noteText, qint64 personId, QString token);
};

// POST "/api/session/{id}/note"
class ApiPostSessionNoteCall
{
public:
    static QCoro::Task<ApiCallResponse> call(QString noteText, qint64 sessionId, QString token);
};
