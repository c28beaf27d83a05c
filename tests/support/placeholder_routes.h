#pragma once

#include "app/app_routes.h"
#include "support/gui/placeholder_page.h"

#include <QStringList>

// The application's route table with a placeholder page on every route but
// `_initialize` and those in `keep`, so a test sees only the screens it is about.
inline QList<FFRoute> routesWithPlaceholders(const QStringList &keep = {})
{
    QList<FFRoute> routes = createRoutes();
    for (FFRoute &r : routes)
        if (r.name != QLatin1String("_initialize") && !keep.contains(r.name)) {
            r.builder = [name = r.name, params = r.params](const FFParameters &p) -> QWidget * {
                auto *page = new PlaceholderPage(name, readRouteParams(params, p));
                page->setObjectName(name);
                return page;
            };
            // Never the real page made ahead.
            r.makeSpare = {};
            r.bindSpare = {};
        }
    return routes;
}
