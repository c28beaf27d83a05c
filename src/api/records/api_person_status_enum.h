#pragma once

#include <QString>
#include <optional>

// A person's status as the server names it. No record field has this type.
enum class ApiPersonStatusEnum { Unknown, Active, Suspended, Cancelled, Archived, PendingDDSignup };

QString serializedName(ApiPersonStatusEnum value); // "Archived"
QString enumText(ApiPersonStatusEnum value); // "ApiPersonStatusEnum.Archived"

// The first value whose serialised name equals the text exactly; none for any
// other type, an absent text or no match.
template <typename T> std::optional<T> deserializeEnum(const std::optional<QString> &)
{
    return std::nullopt;
}
template <> std::optional<ApiPersonStatusEnum> deserializeEnum<ApiPersonStatusEnum>(const std::optional<QString> &text);

// Makes the enum known to the route parameter text forms.
void registerApiPersonStatusEnum();
