/*
 * Declares the download endpoints as classes that hold only static members, with no state and no
 * instances. Each call takes the bearer token and an AnswerForm, and returns the task from
 * endpoint::get. The classes differ only in the path and in what the caller supplies. Most take a
 * ready query string. The lookups take nothing beyond the token. The medical lookup takes a school
 * id for its path, and the instances call takes two dates for its query.
 */
#pragma once

#include "api/api_call_response.h"

#include <QCoroTask>
#include <QString>

// The downloads of the sync runner: GET, no body, a JSON array in answer.
// A class that takes a query gets it ready from its caller ("?..." or empty)
// and appends it unchanged. The runner asks for AnswerForm::arrayInParts.

// GET "/api/agreement"
class ApiGetAgreementsCall
{
public:
    // The only per-class data, joined in front of the caller's query in the .cpp. It carries no
    // trailing "?" or "/", so the query supplies any separator.
    static constexpr const char *kPath = "/api/agreement";
    // token becomes the bearer header and query is appended as is. form defaults to whole, so
    // callers that want the array read in parts must pass arrayInParts themselves.
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/appointment"
class ApiGetAppointmentsCall
{
public:
    static constexpr const char *kPath = "/api/appointment";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/attendance"
class ApiGetAttendanceCall
{
public:
    static constexpr const char *kPath = "/api/attendance";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/clientperson"
class ApiGetClientPersonsCall
{
public:
    static constexpr const char *kPath = "/api/clientperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/emergencycontact"
class ApiGetEmergencyContactCall
{
public:
    static constexpr const char *kPath = "/api/emergencycontact";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/gradeperson"
class ApiGetGradesCall
{
public:
    static constexpr const char *kPath = "/api/gradeperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/interestperson"
class ApiGetInterestsCall
{
public:
    static constexpr const char *kPath = "/api/interestperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/licenceperson"
class ApiGetLicencesCall
{
public:
    static constexpr const char *kPath = "/api/licenceperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/medicalcondition"
class ApiGetMedicalConditionsCall
{
public:
    static constexpr const char *kPath = "/api/medicalcondition";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/packageperson"
class ApiGetPackagePersonCall
{
public:
    static constexpr const char *kPath = "/api/packageperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/packagesession"
class ApiGetPackageSessionCall
{
public:
    static constexpr const char *kPath = "/api/packagesession";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/package"
class ApiGetPackagesCall
{
public:
    // "/api/package" is also the start of the package person and package session paths. These are
    // separate classes with their own kPath, not queries of this one.
    static constexpr const char *kPath = "/api/package";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/person"
class ApiGetPersonCall
{
public:
    static constexpr const char *kPath = "/api/person";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/person/crosstraining"
class ApiGetPersonCrossTrainingCall
{
public:
    // Sits under kPath of ApiGetPersonCall but has its own class and call name. A query given here
    // follows "/crosstraining".
    static constexpr const char *kPath = "/api/person/crosstraining";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/sessionperson"
class ApiGetSessionPersonCall
{
public:
    static constexpr const char *kPath = "/api/sessionperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/sessionlocation"
class ApiGetLocationsCall
{
public:
    static constexpr const char *kPath = "/api/sessionlocation";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/tagperson"
class ApiGetTagsCall
{
public:
    static constexpr const char *kPath = "/api/tagperson";
    static QCoro::Task<ApiCallResponse> call(QString token, QString query, AnswerForm form = AnswerForm::whole);
};

// GET "/api/client"
class ApiGetClientsCall
{
public:
    // There is no query parameter, yet kPath is still exposed. The .cpp sends it with nothing
    // appended.
    static constexpr const char *kPath = "/api/client";
    static QCoro::Task<ApiCallResponse> call(QString token, AnswerForm form = AnswerForm::whole);
};

// GET "/api/lookup/gender"
class ApiGetLookupGenderCall
{
public:
    static constexpr const char *kPath = "/api/lookup/gender";
    // The token is the only input besides the form. The answer is the lookup list that other
    // records refer to by id.
    static QCoro::Task<ApiCallResponse> call(QString token, AnswerForm form = AnswerForm::whole);
};

// GET "/api/source"
class ApiGetProspectSourceCall
{
public:
    static constexpr const char *kPath = "/api/source";
    static QCoro::Task<ApiCallResponse> call(QString token, AnswerForm form = AnswerForm::whole);
};

// GET "/api/stage"
class ApiGetProspectStageCall
{
public:
    static constexpr const char *kPath = "/api/stage";
    static QCoro::Task<ApiCallResponse> call(QString token, AnswerForm form = AnswerForm::whole);
};

// GET "/api/client/" + school id + "/medicalconditions"
class ApiGetLookupMedicalCall
{
public:
    // There is no kPath, because the school id sits inside the path, which is formatted on each
    // call.
    static QCoro::Task<ApiCallResponse> call(qint64 schoolId, QString token, AnswerForm form = AnswerForm::whole);
};

// GET "/api/session/instances?fromDate=F&toDate=E": the query is built here.
class ApiGetInstancesCall
{
public:
    // The dates are plain text passed straight through. Any format the server needs must be
    // produced by the caller.
    static QCoro::Task<ApiCallResponse> call(QString fromDate, QString toDate, QString token, AnswerForm form = AnswerForm::whole);
};
