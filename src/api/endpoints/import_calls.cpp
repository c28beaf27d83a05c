/*
 * Each download class hands endpoint::get its own call name and path, so every request shares the
 * root, the bearer and version headers, and the caller's AnswerForm. Most classes append the
 * caller's query text to kPath unchanged. An empty query therefore asks for the bare path, and a
 * query must bring its own leading "?". The lookup classes send kPath alone. The medical lookup
 * and the session instances build their paths from their arguments instead.
 */
#include "api/endpoints/import_calls.h"

#include "api/endpoints/endpoint_support.h"

// The query is neither escaped nor checked here. For example, a query "?personId=5" gives root +
// "/api/agreement?personId=5". The literal call name is passed on as callName with the request.
QCoro::Task<ApiCallResponse> ApiGetAgreementsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetAgreements"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetAppointmentsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetAppointments"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetAttendanceCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetAttendance"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetClientPersonsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetClientPersons"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetEmergencyContactCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetEmergencyContact"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetGradesCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetGrades"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetInterestsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetInterests"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetLicencesCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetLicences"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetMedicalConditionsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetMedicalConditions"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetPackagePersonCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetPackagePerson"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetPackageSessionCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetPackageSession"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetPackagesCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetPackages"), QLatin1String(kPath) + query, token, form);
}

// kPath "/api/person" is also the start of the cross-training path. A query that begins with
// "/crosstraining" would reach that endpoint, so queries should begin with "?" or be empty.
QCoro::Task<ApiCallResponse> ApiGetPersonCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetPerson"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetPersonCrossTrainingCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetPersonCrossTraining"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetSessionPersonCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetSessionPerson"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetLocationsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetLocations"), QLatin1String(kPath) + query, token, form);
}

QCoro::Task<ApiCallResponse> ApiGetTagsCall::call(QString token, QString query, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetTags"), QLatin1String(kPath) + query, token, form);
}

// This class has no query parameter, so the request is kPath with nothing appended.
QCoro::Task<ApiCallResponse> ApiGetClientsCall::call(QString token, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetClients"), QLatin1String(kPath), token, form);
}

QCoro::Task<ApiCallResponse> ApiGetLookupGenderCall::call(QString token, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetLookupGender"), QLatin1String(kPath), token, form);
}

QCoro::Task<ApiCallResponse> ApiGetProspectSourceCall::call(QString token, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetProspectSource"), QLatin1String(kPath), token, form);
}

QCoro::Task<ApiCallResponse> ApiGetProspectStageCall::call(QString token, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetProspectStage"), QLatin1String(kPath), token, form);
}

// arg formats the school id in decimal, so school 42 gives "/api/client/42/medicalconditions".
// This is the one download with an id inside its path.
QCoro::Task<ApiCallResponse> ApiGetLookupMedicalCall::call(qint64 schoolId, QString token, AnswerForm form)
{
    co_return co_await endpoint::get(
        QStringLiteral("ApiGetLookupMedical"), QStringLiteral("/api/client/%1/medicalconditions").arg(schoolId), token, form);
}

// Both dates are joined in verbatim, with no encoding. Dates F and E give
// "/api/session/instances?fromDate=F&toDate=E", always in that order.
QCoro::Task<ApiCallResponse> ApiGetInstancesCall::call(QString fromDate, QString toDate, QString token, AnswerForm form)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetInstances"),
        QStringLiteral("/api/session/instances?fromDate=") + fromDate + QStringLiteral("&toDate=") + toDate, token, form);
}
