#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <stdexcept>

// The small JSONPath subset our code reads server answers with:
//   $            the whole value
//   .name        a member (also ['name'] or ["name"])
//   [N]          an element of a list; a negative N counts from the end
//   .* / [*]     every member or element
//   ..name       the name at any depth (also ..* and ..[N])
// Members of an object come in QJsonObject order (sorted by key).
class JsonPath
{
public:
    // Throws std::invalid_argument for an expression outside the subset.
    explicit JsonPath(const QString &expression);

    // Every match, in match order; none gives an empty list.
    QList<QJsonValue> read(const QJsonValue &root) const;
    const QString &expression() const { return m_expression; }

private:
    struct Step
    {
        enum Kind { Member, Index, Wildcard } kind = Member;
        bool descend = false; // the step applies at every depth
        QString name;
        qsizetype index = 0;
    };

    void parse();

    QString m_expression;
    QList<Step> m_steps;
};
