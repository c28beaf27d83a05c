#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// The HTTP method of a call.
enum class ApiCallType { GET, POST, DELETE, PUT, PATCH };
// How a request body is built.
enum class BodyType { JSON, TEXT, X_WWW_FORM_URL_ENCODED, MULTIPART };

QString apiCallTypeText(ApiCallType type); // "ApiCallType.GET"
QString apiCallTypeName(ApiCallType type); // "GET"
QString bodyTypeText(BodyType type); // "BodyType.JSON"

// An ordered map of text to any value: headers and params go out in the order given.
using ApiValueMap = QList<QPair<QString, QVariant>>;

// The description of one request.
struct ApiCallOptions
{
    QString callName;
    ApiCallType callType = ApiCallType::GET;
    QString url;
    ApiValueMap headers;
    ApiValueMap params;
    std::optional<BodyType> bodyType;
    std::optional<QString> body;
    // The downloads read a JSON array answer a part at a time.
    bool arrayInParts = false;

    // Qt's containers copy deeply on write, files included, so a copy is a clone.
    ApiCallOptions clone() const { return *this; }
    bool operator==(const ApiCallOptions &o) const = default;
};

// The text form in which a header or param value travels (a missing value is "null").
QString apiValueText(const QVariant &value);
