/*
 * Pairs each route parameter's name with the text form from the one-argument overload of the same
 * name, for the lists that callers pass to withoutNulls.
 */
#include "ui/pages/checkin/kiosk_nav.h"

std::pair<QString, std::optional<QString>> intParam(const QString &name, std::optional<qint64> value)
{
    return { name, intParam(value) };
}

std::pair<QString, std::optional<QString>> textParam(const QString &name, std::optional<QString> value)
{
    return { name, textParam(value) };
}

std::pair<QString, std::optional<QString>> boolParam(const QString &name, bool value)
{
    return { name, boolParam(value) };
}
