/*
 * Sends the two multipart uploads straight through ApiManager, with the file as a form parameter
 * and no JSON body. The diagnostics call adds three headers after the common ones. The photo call
 * puts the school id among the form fields and the person id in the path.
 */
#include "api/endpoints/multipart_calls.h"

#include "api/api_manager.h"
#include "api/endpoints/endpoint_support.h"
#include "core/constants.h"

QCoro::Task<ApiCallResponse> ApiPostDiagnosticsCall::call(
    QString supportCode, qint64 schoolId, FFUploadedFile file, QString token, QString userName)
{
    ApiValueMap headers = endpoint::authHeaders(token);
    // Here the school id travels as a header in decimal text, while the photo call sends it as a
    // form field.
    headers.append({ QStringLiteral("ClientId"), QString::number(schoolId) });
    headers.append({ QStringLiteral("AuthCode"), supportCode });
    headers.append({ QStringLiteral("Username"), userName });
    // The file is wrapped in a QVariant, and the text body is nullopt, so these parameters are all
    // that is passed for the MULTIPART form.
    const ApiValueMap params { { QStringLiteral("formFile"), QVariant::fromValue(file) } };
    co_return co_await ApiManager::instance().makeApiCall(QStringLiteral("ApiPostDiagnostics"),
        endpoint::apiRoot() + QStringLiteral("/api/Application/%1/diagnostic").arg(kApplicationType), ApiCallType::POST,
        headers, params, std::nullopt, BodyType::MULTIPART);
}

// PUT rather than POST. The person id is formatted into the path, and the school id goes into the
// "clientId" field beside the file.
QCoro::Task<ApiCallResponse> ApiPhotoCall::call(qint64 schoolId, FFUploadedFile file, qint64 personId, QString token)
{
    const ApiValueMap params { { QStringLiteral("clientId"), QString::number(schoolId) },
        { QStringLiteral("formFile"), QVariant::fromValue(file) } };
    co_return co_await ApiManager::instance().makeApiCall(QStringLiteral("ApiPhoto"),
        endpoint::apiRoot() + QStringLiteral("/api/person/%1/photo").arg(personId), ApiCallType::PUT,
        endpoint::authHeaders(token), params, std::nullopt, BodyType::MULTIPART);
}
