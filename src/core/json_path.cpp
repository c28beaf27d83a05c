/*
 * Compiles a JSONPath expression once into a list of steps and applies them to a QJsonValue. parse
 * reads the expression left to right, making one step for each ".name", ".*", "..", or bracket
 * form, and throws std::invalid_argument with the position where it stopped. read keeps a list of
 * current matches, starting with the root, and replaces it at each step. A descend step first
 * widens each match to itself and everything below it.
 */
#include "core/json_path.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
[[noreturn]] void invalid(const QString &expression, qsizetype at, const char *why)
{
    throw std::invalid_argument(QStringLiteral("invalid JSON path \"%1\" at %2: %3")
                                    .arg(expression)
                                    .arg(at)
                                    .arg(QLatin1String(why))
                                    .toStdString());
}

bool isNameChar(QChar c)
{
    // A name after a dot may use only letters, digits, _, - and $; any other name needs the quoted
    // bracket form.
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'$';
}

// The value itself, then every value below it, depth first in order.
void descendants(const QJsonValue &v, QList<QJsonValue> &out)
{
    // Pre-order: a value comes before its children, so ..name lists outer matches before inner
    // ones.
    out.append(v);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            descendants(it.value(), out);
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            descendants(e, out);
    }
}
} // namespace

JsonPath::JsonPath(const QString &expression)
    : m_expression(expression)
{
    parse();
}

void JsonPath::parse()
{
    const QString &e = m_expression;
    if (!e.startsWith(u'$'))
        invalid(e, 0, "a path starts with $");
    qsizetype p = 1;
    while (p < e.size()) {
        Step step;
        if (e.at(p) == u'.') {
            ++p;
            bool bracket = false;
            // ".." sets descend. When "[" follows, this branch falls through to the bracket code
            // below with p on "[", so "..[0]" reads as descend plus index 0.
            if (p < e.size() && e.at(p) == u'.') {
                step.descend = true;
                ++p;
                bracket = p < e.size() && e.at(p) == u'['; // ..[N], ..['name'], ..[*]
            }
            if (!bracket) {
                if (p < e.size() && e.at(p) == u'*') {
                    step.kind = Step::Wildcard;
                    ++p;
                } else {
                    const qsizetype start = p;
                    while (p < e.size() && isNameChar(e.at(p)))
                        ++p;
                    // An empty name, as in "$." or "$.]", is refused here.
                    if (p == start)
                        invalid(e, p, "expected a member name");
                    step.kind = Step::Member;
                    step.name = e.mid(start, p - start);
                }
                m_steps.append(step);
                continue;
            }
        } else if (e.at(p) != u'[') {
            invalid(e, p, "expected . or [");
        }
        ++p; // '['
        if (p >= e.size())
            invalid(e, p, "unclosed [");
        if (e.at(p) == u'*') {
            step.kind = Step::Wildcard;
            ++p;
        } else if (e.at(p) == u'\'' || e.at(p) == u'"') {
            const QChar quote = e.at(p++);
            QString name;
            while (p < e.size() && e.at(p) != quote) {
                // A backslash keeps the next character as it is, so 'it\'s' gives it's. A
                // backslash as the last character is kept as is, and the unclosed-quote check then
                // fails.
                if (e.at(p) == u'\\' && p + 1 < e.size())
                    ++p;
                name.append(e.at(p++));
            }
            if (p >= e.size())
                invalid(e, p, "unclosed quote");
            ++p;
            step.kind = Step::Member;
            step.name = name;
        } else {
            const qsizetype start = p;
            // Accepts an optional minus followed by digits; toLongLong fails on an empty or lone
            // "-", so "[]" and "[abc]" raise the index error.
            if (p < e.size() && e.at(p) == u'-')
                ++p;
            while (p < e.size() && e.at(p).isDigit())
                ++p;
            bool ok = false;
            step.index = e.mid(start, p - start).toLongLong(&ok);
            if (!ok)
                invalid(e, p, "expected an index, * or a quoted name");
            step.kind = Step::Index;
        }
        // Each bracket form must close right after its content, so "[1 ]" fails here.
        if (p >= e.size() || e.at(p) != u']')
            invalid(e, p, "expected ]");
        ++p;
        m_steps.append(step);
    }
}

QList<QJsonValue> JsonPath::read(const QJsonValue &root) const
{
    // Each step maps the current matches to the next ones; once the list is empty, later steps
    // keep it empty.
    QList<QJsonValue> current { root };
    for (const Step &step : m_steps) {
        QList<QJsonValue> from;
        if (step.descend) {
            for (const QJsonValue &v : current)
                descendants(v, from);
        } else {
            from = std::move(current);
        }
        QList<QJsonValue> next;
        for (const QJsonValue &v : from) {
            switch (step.kind) {
            case Step::Member:
                // A step that does not fit the value's type, such as a member on an array or an
                // index on an object, drops that value without error.
                if (v.isObject()) {
                    const QJsonObject o = v.toObject();
                    if (const auto it = o.constFind(step.name); it != o.constEnd())
                        next.append(it.value());
                }
                break;
            case Step::Index:
                if (v.isArray()) {
                    const QJsonArray a = v.toArray();
                    // A negative index counts from the end: -1 on a three-element array picks
                    // index 2, while -4 gives -1 and matches nothing.
                    const qsizetype i = step.index < 0 ? a.size() + step.index : step.index;
                    if (i >= 0 && i < a.size())
                        next.append(a.at(i));
                }
                break;
            case Step::Wildcard:
                // A wildcard on a scalar yields nothing.
                if (v.isObject()) {
                    const QJsonObject o = v.toObject();
                    for (auto it = o.begin(); it != o.end(); ++it)
                        next.append(it.value());
                } else if (v.isArray()) {
                    for (const QJsonValue &e : v.toArray())
                        next.append(e);
                }
                break;
            }
        }
        current = std::move(next);
    }
    return current;
}
