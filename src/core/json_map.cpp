/*
 * An insertion-ordered JSON object, kept as a list of key/value pairs. Every insert and lookup
 * scans the list, so each key appears at most once, and inserting an existing key keeps its first
 * position. toJson writes the members in that order by hand, while toObject hands them to
 * QJsonObject.
 */
#include "core/json_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void JsonMap::insert(const QString &key, const QJsonValue &value)
{
    for (Entry &e : m_entries) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

bool JsonMap::contains(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.first == key)
            return true;
    return false;
}

QJsonValue JsonMap::value(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.first == key)
            return e.second;
    return QJsonValue(QJsonValue::Undefined);
}

QList<QString> JsonMap::keys() const
{
    QList<QString> k;
    for (const Entry &e : m_entries)
        k.append(e.first);
    return k;
}

// QJsonDocument writes only objects and arrays, so a scalar is written inside a one-element array
// and the brackets are cut off: 5 gives "[5]", then "5". Undefined is written as null.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: written inside a one-element array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value.isUndefined() ? QJsonValue() : value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray JsonMap::toJson() const
{
    QByteArray out("{");
    bool first = true;
    for (const Entry &e : m_entries) {
        if (!first)
            out += ',';
        first = false;
        // Keys also go through jsonText, so quotes and backslashes in them are escaped just as in
        // values.
        out += jsonText(QJsonValue(e.first));
        out += ':';
        out += jsonText(e.second);
    }
    out += '}';
    return out;
}

QJsonObject JsonMap::toObject() const
{
    QJsonObject o;
    for (const Entry &e : m_entries)
        o.insert(e.first, e.second);
    return o;
}

JsonMap JsonMap::fromObject(const QJsonObject &object)
{
    JsonMap m;
    // Fills the map in QJsonObject's iteration order, not the order of any text the object came
    // from.
    for (auto it = object.begin(); it != object.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}
