#include "core/param_forms.h"

#include <QJsonArray>
#include <QJsonDocument>

// Interim: lists of texts only, until the full text forms land.
std::optional<QString> serializeParam(const QVariant &value, ParamType, bool isList)
{
    if (value.isNull())
        return std::nullopt;
    if (isList)
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    return value.toString();
}

QVariant deserializeParam(const std::optional<QString> &text, ParamType, bool isList, const StructBuilder &, const QString &)
{
    if (!text)
        return {};
    if (!isList)
        return *text;
    const QJsonArray a = QJsonDocument::fromJson(text->toUtf8()).array();
    if (a.isEmpty())
        return {};
    QStringList out;
    for (const auto &v : a)
        if (v.isString())
            out << v.toString();
    return out;
}
