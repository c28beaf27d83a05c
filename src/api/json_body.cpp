/*
 * Builds indented JSON text by hand. valueText sends arrays and objects to arrayText and
 * objectText, which call it back one level deeper, and it hands scalars to jsonText. Top-level
 * objects are walked through JsonMap entries, so their members keep their stored order.
 */
#include "api/json_body.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Two spaces per level, so level 2 gives four spaces.
QByteArray pad(int level)
{
    return QByteArray(level * 2, ' ');
}

QByteArray valueText(const QJsonValue &v, int level);

QByteArray arrayText(const QJsonArray &a, int level)
{
    // An empty array stays on one line rather than opening and closing on two.
    if (a.isEmpty())
        return "[]";
    QByteArray out("[\n");
    for (qsizetype i = 0; i < a.size(); ++i) {
        out += pad(level + 1) + valueText(a.at(i), level + 1);
        // Only the last element goes without a comma: with three elements, indices 0 and 1 end in
        // ",\n" and index 2 in "\n".
        out += i + 1 < a.size() ? ",\n" : "\n";
    }
    return out + pad(level) + ']';
}

QByteArray objectText(const JsonMap &m, int level)
{
    if (m.isEmpty())
        return "{}";
    QByteArray out("{\n");
    const auto &entries = m.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        out += pad(level + 1) + jsonText(QJsonValue(entries[i].first)) + ": " + valueText(entries[i].second, level + 1);
        out += i + 1 < entries.size() ? ",\n" : "\n";
    }
    return out + pad(level) + '}';
}

QByteArray valueText(const QJsonValue &v, int level)
{
    if (v.isArray())
        return arrayText(v.toArray(), level);
    if (v.isObject())
        return objectText(JsonMap::fromObject(v.toObject()), level);
    return jsonText(v);
}

} // namespace

QByteArray indentedJson(const JsonMap &object)
{
    return objectText(object, 0);
}

QByteArray indentedJson(const QList<JsonMap> &objects)
{
    if (objects.isEmpty())
        return "[]";
    QByteArray out("[\n");
    for (qsizetype i = 0; i < objects.size(); ++i) {
        out += pad(1) + objectText(objects[i], 1);
        out += i + 1 < objects.size() ? ",\n" : "\n";
    }
    // The closing bracket is at level 0, so it takes no padding.
    return out + ']';
}

QByteArray indentedJson(const QJsonArray &array)
{
    return arrayText(array, 0);
}
