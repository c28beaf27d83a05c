/*
 * Turns the id keys of a server element into short readable text and reports an element that an
 * import skips. valueText writes one JSON value briefly, elementId joins the listed keys the
 * element has, and reportSkippedElement puts the import's kind, the element's index and that id
 * into an ErrorReport tagged "Sync".
 */
#include "api/skipped_element.h"

#include "core/error_reporting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace {

QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 print without a fraction: 42.0 gives "42", while 1.5 or 1e16 go
        // through the double form.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    case QJsonValue::String:
        return v.toString();
    // A one-value array such as [7] gives "[7]"; an empty, longer or nested one gives "[...]".
    case QJsonValue::Array:
        // Its shape only: what it holds is no id.
        return v.toArray().size() == 1 && !v.toArray().at(0).isArray() && !v.toArray().at(0).isObject()
            ? QLatin1Char('[') + valueText(v.toArray().at(0)) + QLatin1Char(']')
            : QStringLiteral("[...]");
    case QJsonValue::Object:
        return QStringLiteral("{...}");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    // An undefined value yields an empty string.
    return {};
}

} // namespace

QString elementId(const QJsonValue &element, const std::vector<const char *> &keys)
{
    if (!element.isObject())
        return {};
    const QJsonObject o = element.toObject();
    QStringList parts;
    for (const char *key : keys) {
        const QJsonValue v = o.value(QLatin1String(key));
        // A key the object lacks is left out, but one holding null still shows, as "key null".
        if (!v.isUndefined())
            parts << QLatin1String(key) + QLatin1Char(' ') + valueText(v);
    }
    // With keys {"id", "code"} and {"id": 7, "code": "A"} this gives "id 7, code A"; a non-object
    // gives an empty string.
    return parts.join(QStringLiteral(", "));
}

void reportSkippedElement(const QString &kind, qsizetype index, const QString &id, const QString &why)
{
    ErrorReport report;
    report.className = QStringLiteral("ImportElementSkipped");
    // The two-argument arg fills %3 and %4 at once; an empty id is written "no id" here, though
    // customData keeps it empty.
    report.message = QStringLiteral("%1: element %2 (%3) skipped: %4")
                         .arg(kind)
                         .arg(index)
                         .arg(id.isEmpty() ? QStringLiteral("no id") : id, why);
    report.tags = QStringList { QStringLiteral("Sync") };
    report.customData.insert(QStringLiteral("import"), kind);
    report.customData.insert(QStringLiteral("element"), qint64(index));
    report.customData.insert(QStringLiteral("id"), id);
    reportError(report);
}
