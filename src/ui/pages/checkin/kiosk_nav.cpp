#include "ui/pages/checkin/kiosk_nav.h"

#include "core/param_forms.h"

std::pair<QString, std::optional<QString>> intParam(const QString &name, std::optional<qint64> value)
{
    if (!value)
        return { name, std::nullopt };
    return { name, serializeParam(QVariant::fromValue<qint64>(*value), ParamType::Int) };
}

std::pair<QString, std::optional<QString>> textParam(const QString &name, std::optional<QString> value)
{
    if (!value)
        return { name, std::nullopt };
    return { name, serializeParam(QVariant(*value), ParamType::String) };
}

std::pair<QString, std::optional<QString>> boolParam(const QString &name, bool value)
{
    return { name, serializeParam(QVariant(value), ParamType::Bool) };
}

std::optional<qint64> optionalInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

FFRouter *routerWhileCurrent(const QPointer<QWidget> &page)
{
    if (!page)
        return nullptr;
    FFRouter *router = FFRouter::of(page);
    if (!router || router->currentPage() != page.data())
        return nullptr;
    return router;
}
