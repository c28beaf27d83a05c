/*
 * Collects routes in the order features add them and derives each path from its name. It wraps
 * typed-parameter builders so the router's builders read the navigation's parameters.
 */
#include "ui/tessel/nav/route_registry.h"

void FFRouteRegistry::addFirst(const QString &name, FFPageBuilder builder)
{
    // Nothing lies below the first route: the back gesture never leaves it.
    m_routes.append(FFRoute { name, QStringLiteral("/"), std::move(builder), true });
}

void FFRouteRegistry::add(
    const QString &name, QList<FFRouteParam> params, FFRoutePageBuilder builder, FFBack back, FFAudience audience)
{
    // "SettingsMain" gets "/settingsMain".
    FFRoute route { name, QLatin1Char('/') + name.left(1).toLower() + name.mid(1), {}, back == FFBack::refused,
        std::move(params), audience == FFAudience::students };
    route.builder = [params = route.params, builder = std::move(builder)](const FFParameters &given) -> QWidget * {
        return builder(readRouteParams(params, given));
    };
    m_routes.append(std::move(route));
}
