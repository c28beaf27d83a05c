#pragma once

#include "api/api_call_response.h"

#include <QCoroTask>
#include <QJsonValue>
#include <optional>

// POST "/api/security": a full sign-in with user name and password.
class ApiSecurityCall
{
public:
    static QCoro::Task<ApiCallResponse> call(QString username, QString password);
    // "$.token" and "$.expires" of a decoded body, as text.
    static std::optional<QString> token(const std::optional<QJsonValue> &body);
    static std::optional<QString> expires(const std::optional<QJsonValue> &body);
};

// GET "/api/applicationsetting?applicationtype=3": the schools' settings.
class ApiGetApplicationSettingsCall
{
public:
    static QCoro::Task<ApiCallResponse> call(QString token);
};
