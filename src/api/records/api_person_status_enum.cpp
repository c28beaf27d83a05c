/*
 * Maps ApiPersonStatusEnum values to and from the names the server uses. serializedName holds the
 * one switch of names, enumText prefixes a name with the type, and deserializeEnum scans kValues
 * comparing each name, so a new value needs both a case in the switch and an entry in kValues.
 */
#include "api/records/api_person_status_enum.h"

#include "core/param_forms.h"

#include <array>

namespace {
// The order deserializeEnum tries values in; a value left out here can be written but never read
// back.
constexpr std::array kValues { ApiPersonStatusEnum::Unknown, ApiPersonStatusEnum::Active,
    ApiPersonStatusEnum::Suspended, ApiPersonStatusEnum::Cancelled, ApiPersonStatusEnum::Archived,
    ApiPersonStatusEnum::PendingDDSignup };
}

QString serializedName(ApiPersonStatusEnum value)
{
    switch (value) {
    case ApiPersonStatusEnum::Unknown:
        return QStringLiteral("Unknown");
    case ApiPersonStatusEnum::Active:
        return QStringLiteral("Active");
    case ApiPersonStatusEnum::Suspended:
        return QStringLiteral("Suspended");
    case ApiPersonStatusEnum::Cancelled:
        return QStringLiteral("Cancelled");
    case ApiPersonStatusEnum::Archived:
        return QStringLiteral("Archived");
    case ApiPersonStatusEnum::PendingDDSignup:
        return QStringLiteral("PendingDDSignup");
    }
    // Reached only for a value outside the listed enumerators, which gives an empty name.
    return {};
}

QString enumText(ApiPersonStatusEnum value)
{
    return QStringLiteral("ApiPersonStatusEnum.") + serializedName(value);
}

template <> std::optional<ApiPersonStatusEnum> deserializeEnum<ApiPersonStatusEnum>(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    for (ApiPersonStatusEnum v : kValues)
        if (serializedName(v) == *text)
            return v;
    return std::nullopt;
}

void registerApiPersonStatusEnum()
{
    // The comparison is exact, so "Active" is accepted and "active" is not.
    registerEnumType(QStringLiteral("ApiPersonStatusEnum"),
        [](const QString &name) { return deserializeEnum<ApiPersonStatusEnum>(name).has_value(); });
}
