#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object that keeps its members in insertion order (QJsonObject sorts
// them). Records write their maps through it so that stored and sent texts
// keep the field order.
class JsonMap
{
public:
    using Entry = QPair<QString, QJsonValue>;

    void insert(const QString &key, const QJsonValue &value);
    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    QList<QString> keys() const;

    // Compact JSON text, members in order.
    QByteArray toJson() const;
    QJsonObject toObject() const;
    static JsonMap fromObject(const QJsonObject &object);

    bool operator==(const JsonMap &other) const = default;

private:
    QList<Entry> m_entries;
};

// Compact JSON text of one value (a string, number, flag, null, array or object).
QByteArray jsonText(const QJsonValue &value);
