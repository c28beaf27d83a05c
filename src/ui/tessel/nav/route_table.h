#pragma once

#include "core/param_forms.h"
#include "ui/tessel/nav/ff_router.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// One typed parameter of a route, in the order its builder reads them.
struct FFRouteParam
{
    QString name;
    ParamType type;
};

// The 35 routes of the application, in table order ("_initialize" first).
QList<FFRoute> createRoutes();
// The typed parameters of a route (empty for unknown names).
QList<FFRouteParam> routeParams(const QString &routeName);
// Route names whose pages refuse the back gesture.
QStringList routesRefusingBack();
// Reads a route's parameters from `params` with getParam; absent or unreadable
// values are null, except `hasLessons`, which is true when null.
QVariantMap readRouteParams(const QString &routeName, const FFParameters &params);

// The router of the application, over the route table.
FFRouter *createRouter(QWidget *parent = nullptr);
