#pragma once

#include "core/json_map.h"

#include <QByteArray>
#include <QList>

// Request bodies as the server has always received them: one member per
// line, two-space indentation, members in the order inserted.
QByteArray indentedJson(const JsonMap &object);
// An array of ordered objects, laid out the same way.
QByteArray indentedJson(const QList<JsonMap> &objects);
// An array of scalars.
QByteArray indentedJson(const QJsonArray &array);
