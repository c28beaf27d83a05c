/*
 * Builds the JSON bodies of the uploads and sends each one as a single request. All calls except
 * the person post go through endpoint::sendJson with the common headers. ApiPostPersonCall instead
 * fills ApiCallOptions and runs them through FFApiInterceptor::makeApiCall with its own
 * interceptor list. Optional values become JSON null through textOrNull and numberOrNull, so their
 * keys are always present in the body. The fixed codes below are written into the bodies as they
 * are.
 */
#include "api/endpoints/upload_calls.h"

#include "api/endpoints/endpoint_support.h"
#include "api/json_body.h"
#include "api/remove_null_interceptor.h"

#include <QJsonArray>

namespace {

// The three codes are sent unchanged. noteReason goes in both note calls, appointmentType in the
// appointment post, and attendanceMethod in the attendance put.
constexpr int kNoteReason = 9;
constexpr int kAppointmentType = 1;
constexpr int kAttendanceMethod = 1;

// An absent value becomes an explicit JSON null rather than a missing key. For example, an email
// of nullopt gives "email": null in the body.
QJsonValue textOrNull(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// This is the same rule for ids. A prospect stage of nullopt is sent as "prospectStageId": null,
// and 4 is sent as 4.
QJsonValue numberOrNull(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The list is built once, on first use, as a function-local static. Every person post shares the
// same RemoveNullInterceptor instance, so that interceptor must not keep per-request state.
const QList<std::shared_ptr<FFApiInterceptor>> &ApiPostPersonCall::interceptors()
{
    static const QList<std::shared_ptr<FFApiInterceptor>> list { std::make_shared<RemoveNullInterceptor>() };
    return list;
}

// The parameter names differ from the body's keys. schoolId is sent as clientId, surname as
// lastName and genderId as gender. roleId is wrapped in a one-element roles array, so role 2 gives
// "roles": [2].
QCoro::Task<ApiCallResponse> ApiPostPersonCall::call(qint64 schoolId, std::optional<QString> dateOfBirth,
    std::optional<QString> email, QString firstName, qint64 genderId, QString surname, std::optional<QString> mobile,
    bool emailOptIn, bool mobileOptIn, bool photoConsent, qint64 roleId, std::optional<qint64> prospectSourceId,
    std::optional<qint64> prospectStageId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("clientId"), schoolId);
    body.insert(QStringLiteral("firstName"), firstName);
    body.insert(QStringLiteral("lastName"), surname);
    body.insert(QStringLiteral("dateOfBirth"), textOrNull(dateOfBirth));
    body.insert(QStringLiteral("gender"), genderId);
    body.insert(QStringLiteral("email"), textOrNull(email));
    body.insert(QStringLiteral("optInEmail"), emailOptIn);
    body.insert(QStringLiteral("mobile"), textOrNull(mobile));
    body.insert(QStringLiteral("optInMobile"), mobileOptIn);
    QJsonArray roles;
    roles.append(roleId);
    body.insert(QStringLiteral("roles"), roles);
    body.insert(QStringLiteral("photoConsent"), photoConsent);
    body.insert(QStringLiteral("prospectStageId"), numberOrNull(prospectStageId));
    body.insert(QStringLiteral("prospectSourceId"), numberOrNull(prospectSourceId));

    // Unlike sendJson, this path fills ApiCallOptions. Each interceptor's onRequest can then
    // rewrite the whole request, body included, before ApiManager::call sends it.
    ApiCallOptions options;
    options.callName = QStringLiteral("ApiPostPerson");
    options.callType = ApiCallType::POST;
    options.url = endpoint::apiRoot() + QStringLiteral("/api/person");
    options.headers = endpoint::authHeaders(token);
    options.bodyType = BodyType::JSON;
    options.body = QString::fromUtf8(indentedJson(body));
    co_return co_await FFApiInterceptor::makeApiCall(options, interceptors());
}

QCoro::Task<ApiCallResponse> ApiPutAttendanceCall::call(
    bool attended, bool booked, qint64 personId, QString sessionDate, qint64 sessionId, QString token)
{
    // instructorOverride is always true. The server expects a list, so the row is wrapped in a
    // one-element QList and the body comes out as [ { ... } ].
    JsonMap row;
    row.insert(QStringLiteral("personId"), personId);
    row.insert(QStringLiteral("sessionId"), sessionId);
    row.insert(QStringLiteral("sessionDate"), sessionDate);
    row.insert(QStringLiteral("instructorOverride"), true);
    row.insert(QStringLiteral("isAttended"), attended);
    row.insert(QStringLiteral("isBooked"), booked);
    row.insert(QStringLiteral("attendanceMethod"), kAttendanceMethod);
    const QList<JsonMap> rows { row };
    const QByteArray payload = indentedJson(rows);
    co_return co_await endpoint::sendJson(
        QStringLiteral("ApiPutAttendance"), ApiCallType::PUT, QStringLiteral("/api/attendance"), token, payload);
}

// sessionDate is sent under the key appointmentDate, and the school id under clientId.
QCoro::Task<ApiCallResponse> ApiPostAppointmentCall::call(
    qint64 schoolId, bool attended, qint64 personId, QString sessionDate, qint64 sessionId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("sessionId"), sessionId);
    body.insert(QStringLiteral("personId"), personId);
    body.insert(QStringLiteral("appointmentDate"), sessionDate);
    body.insert(QStringLiteral("isAttended"), attended);
    body.insert(QStringLiteral("appointmentType"), kAppointmentType);
    body.insert(QStringLiteral("clientId"), schoolId);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostAppointment"), ApiCallType::POST,
        QStringLiteral("/api/appointment"), token, indentedJson(body));
}

// status is sent as the number it is given. The appointment id appears only in the body, not in
// the path.
QCoro::Task<ApiCallResponse> ApiPatchAppointmentCall::call(
    qint64 appointmentId, qint64 status, qint64 personId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("appointmentID"), appointmentId);
    body.insert(QStringLiteral("personId"), personId);
    body.insert(QStringLiteral("status"), status);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPatchAppointment"), ApiCallType::PATCH,
        QStringLiteral("/api/appointment"), token, indentedJson(body));
}

// The session id goes into the path and the body is a bare array of ids. For example, person 7
// gives [7].
QCoro::Task<ApiCallResponse> ApiPostSessionPersonCall::call(qint64 personId, qint64 sessionId, QString token)
{
    QJsonArray ids;
    ids.append(personId);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostSessionPerson"), ApiCallType::POST,
        QStringLiteral("/api/session/%1/person").arg(sessionId), token, indentedJson(ids));
}

QCoro::Task<ApiCallResponse> ApiPostEmergencyContactCall::call(
    QString contactName, QString mobile, qint64 personId, QString relationship, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("personId"), personId);
    body.insert(QStringLiteral("contactName"), contactName);
    body.insert(QStringLiteral("mobile"), mobile);
    body.insert(QStringLiteral("relationship"), relationship);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostEmergencyContact"), ApiCallType::POST,
        QStringLiteral("/api/emergencycontact"), token, indentedJson(body));
}

QCoro::Task<ApiCallResponse> ApiPostMedicalConditionCall::call(qint64 conditionId, qint64 personId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("personId"), personId);
    body.insert(QStringLiteral("conditionId"), conditionId);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostMedicalCondition"), ApiCallType::POST,
        QStringLiteral("/api/medicalcondition"), token, indentedJson(body));
}

// The person id goes into the path. The body carries the school id as clientId and the note text
// as details.
QCoro::Task<ApiCallResponse> ApiPostStudentNoteCall::call(
    qint64 schoolId, QString noteText, qint64 personId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("clientId"), schoolId);
    body.insert(QStringLiteral("noteReason"), kNoteReason);
    body.insert(QStringLiteral("details"), noteText);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostStudentNote"), ApiCallType::POST,
        QStringLiteral("/api/person/%1/note").arg(personId), token, indentedJson(body));
}

// This is the student note without clientId. The session id goes into the path.
QCoro::Task<ApiCallResponse> ApiPostSessionNoteCall::call(QString noteText, qint64 sessionId, QString token)
{
    JsonMap body;
    body.insert(QStringLiteral("noteReason"), kNoteReason);
    body.insert(QStringLiteral("details"), noteText);
    co_return co_await endpoint::sendJson(QStringLiteral("ApiPostSessionNote"), ApiCallType::POST,
        QStringLiteral("/api/session/%1/note").arg(sessionId), token, indentedJson(body));
}
