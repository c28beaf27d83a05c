/*
 * Gives the text forms in which a call's method, body type and header or param values are shown or
 * sent. The method names feed both the bare form ("GET") and the enum-prefixed form
 * ("ApiCallType.GET").
 */
#include "api/api_call_options.h"

#include "core/param_forms.h"

#include <QJsonDocument>
#include <QJsonValue>

QString apiCallTypeName(ApiCallType type)
{
    switch (type) {
    case ApiCallType::GET:
        return QStringLiteral("GET");
    case ApiCallType::POST:
        return QStringLiteral("POST");
    case ApiCallType::DELETE:
        return QStringLiteral("DELETE");
    case ApiCallType::PUT:
        return QStringLiteral("PUT");
    case ApiCallType::PATCH:
        return QStringLiteral("PATCH");
    }
    // Reached only for a value outside the enum's five members, which then gives empty text.
    return {};
}

QString apiCallTypeText(ApiCallType type)
{
    return QStringLiteral("ApiCallType.") + apiCallTypeName(type);
}

QString bodyTypeText(BodyType type)
{
    switch (type) {
    case BodyType::JSON:
        return QStringLiteral("BodyType.JSON");
    case BodyType::TEXT:
        return QStringLiteral("BodyType.TEXT");
    case BodyType::X_WWW_FORM_URL_ENCODED:
        return QStringLiteral("BodyType.X_WWW_FORM_URL_ENCODED");
    case BodyType::MULTIPART:
        return QStringLiteral("BodyType.MULTIPART");
    }
    // As with the methods, a value outside the four body types gives empty text.
    return {};
}

QString apiValueText(const QVariant &value)
{
    // An unset or null variant travels as the word null, not as empty text.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Lists and maps go out as compact JSON, so a QStringList of "a" and "b" becomes ["a","b"].
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap
        || value.typeId() == QMetaType::QStringList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    if (value.canConvert<QString>())
        return value.toString();
    // A value with no text conversion is sent as its type's name.
    return QString::fromUtf8(value.metaType().name());
}
