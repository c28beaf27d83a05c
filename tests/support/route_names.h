#pragma once

#include "app/app_routes.h"

#include <QStringList>

// The names of the application's routes, sorted: what a table of cases that
// means to name every route is checked against.
inline QStringList appRouteNames()
{
    QStringList names;
    for (const FFRoute &r : createRoutes())
        names << r.name;
    names.sort();
    return names;
}
