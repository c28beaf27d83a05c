/*
 * Handles sign-in. ApiSecurityCall posts the credentials as indented JSON, and its token and
 * expires helpers read two members from the decoded answer. The settings call is a plain
 * authenticated GET that uses a token obtained this way.
 */
#include "api/endpoints/sign_in_calls.h"

#include "api/api_manager.h"
#include "api/endpoints/endpoint_support.h"
#include "api/json_body.h"
#include "core/constants.h"

#include <QJsonObject>

QCoro::Task<ApiCallResponse> ApiSecurityCall::call(QString username, QString password)
{
    JsonMap body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    // Only the version header is sent, because no token exists before sign-in, so authHeaders is
    // not used.
    const ApiValueMap headers { { QStringLiteral("api-version"), QString::fromLatin1(kApiVersion) } };
    co_return co_await ApiManager::instance().makeApiCall(QStringLiteral("ApiSecurity"),
        endpoint::apiRoot() + QStringLiteral("/api/security"), ApiCallType::POST, headers, {},
        QString::fromUtf8(indentedJson(body)), BodyType::JSON);
}

// Returns nullopt when the body is missing, is not an object, or lacks the key. A string member
// comes back as is. Any other JSON value comes back as the text jsonText makes of it, so a numeric
// "expires" still yields text rather than nullopt.
static std::optional<QString> member(const std::optional<QJsonValue> &body, const QString &key)
{
    if (!body || !body->isObject())
        return std::nullopt;
    const QJsonValue v = body->toObject().value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    return QString::fromUtf8(jsonText(v));
}

std::optional<QString> ApiSecurityCall::token(const std::optional<QJsonValue> &body)
{
    return member(body, QStringLiteral("token"));
}

std::optional<QString> ApiSecurityCall::expires(const std::optional<QJsonValue> &body)
{
    return member(body, QStringLiteral("expires"));
}

// The default AnswerForm::whole is used. The application type is formatted into the query.
QCoro::Task<ApiCallResponse> ApiGetApplicationSettingsCall::call(QString token)
{
    co_return co_await endpoint::get(QStringLiteral("ApiGetApplicationSettings"),
        QStringLiteral("/api/applicationsetting?applicationtype=%1").arg(kApplicationType), token);
}
