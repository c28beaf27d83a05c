/*
 * Builds every endpoint request from one root and one pair of headers. apiRoot reads the root from
 * the environment singleton on each call, and authHeaders puts the bearer token beside the
 * version. get and sendJson join these with a path and pass the request to the ApiManager
 * singleton.
 */
#include "api/endpoints/endpoint_support.h"

#include "api/api_manager.h"
#include "core/constants.h"
#include "core/environment_values.h"

namespace endpoint {

QString apiRoot()
{
    return FFDevEnvironmentValues::instance().ApiRoot;
}

ApiValueMap authHeaders(const QString &token)
{
    return { { QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token },
        { QStringLiteral("api-version"), QString::fromLatin1(kApiVersion) } };
}

// The options repeat the name, URL, type and headers that are also passed as arguments.
// arrayInParts is the one setting that travels only in the options, and it is true just when the
// caller asks for AnswerForm::arrayInParts.
QCoro::Task<ApiCallResponse> get(QString callName, QString pathAndQuery, QString token, AnswerForm form)
{
    ApiCallOptions options;
    options.callName = callName;
    options.callType = ApiCallType::GET;
    options.url = apiRoot() + pathAndQuery;
    options.headers = authHeaders(token);
    options.arrayInParts = form == AnswerForm::arrayInParts;
    co_return co_await ApiManager::instance().makeApiCall(
        callName, options.url, ApiCallType::GET, options.headers, {}, std::nullopt, std::nullopt, options);
}

// The body arrives already serialized. It is turned from UTF-8 into text and sent with no extra
// parameters.
QCoro::Task<ApiCallResponse> sendJson(QString callName, ApiCallType type, QString path, QString token, QByteArray body)
{
    co_return co_await ApiManager::instance().makeApiCall(
        callName, apiRoot() + path, type, authHeaders(token), {}, QString::fromUtf8(body), BodyType::JSON);
}

} // namespace endpoint
