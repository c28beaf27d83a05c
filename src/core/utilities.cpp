/*
 * Small conversion and formatting helpers: JSON path lookup, null filtering for lists and maps,
 * text truncation and capitalization, default substitution, date formatting with an English
 * relative-time mode driven by Clock, and opening a URL through the desktop services. Failures
 * surface as exceptions: invalid_argument for casts and runtime_error for launching.
 */
#include "core/utilities.h"

#include "core/clock.h"
#include "core/json_path.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

namespace utilities_detail {
void castFailed(const char *from, const char *to)
{
    // A null type name, as QVariant can give, becomes "value" or "?" so the message is still
    // built.
    throw std::invalid_argument(std::string("cannot cast a ") + (from ? from : "value") + " to " + (to ? to : "?"));
}
}

QJsonValue getJsonField(const QJsonValue &json, const QString &path)
{
    const QList<QJsonValue> matches = JsonPath(path).read(json);
    if (matches.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // One match comes back as itself, so a single match holding [1,2] and two matches 1 and 2 both
    // yield [1,2].
    if (matches.size() == 1)
        return matches.first();
    QJsonArray all;
    for (const QJsonValue &m : matches)
        all.append(m);
    return all;
}

QVariantList withoutNulls(const QVariantList &list)
{
    QVariantList out;
    for (const QVariant &v : list)
        if (!v.isNull())
            out.append(v);
    return out;
}

QJsonArray withoutNulls(const QJsonArray &list)
{
    QJsonArray out;
    // Undefined values are dropped along with nulls.
    for (const QJsonValue &v : list)
        if (!v.isNull() && !v.isUndefined())
            out.append(v);
    return out;
}

JsonMap withoutNulls(const JsonMap &map)
{
    JsonMap out;
    for (const auto &e : map.entries())
        if (!e.second.isNull() && !e.second.isUndefined())
            out.insert(e.first, e.second);
    return out;
}

QList<QPair<QString, QVariant>> withoutNulls(const QList<QPair<QString, QVariant>> &map)
{
    QList<QPair<QString, QVariant>> out;
    for (const auto &e : map)
        if (!e.second.isNull())
            out.append(e);
    return out;
}

QString maybeHandleOverflow(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // A negative limit gives just the ellipsis. When the cut would split a surrogate pair it moves
    // back one: limit 3 on "ab" plus an emoji (4 units) gives "ab…".
    qsizetype cut = std::max<qsizetype>(limit, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString toCapitalization(const QString &text)
{
    QStringList pieces = text.split(u' ');
    for (QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        // A leading surrogate pair is upper-cased as a whole. Empty pieces from repeated blanks
        // are skipped, and the join restores the blanks.
        const qsizetype first = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        piece = piece.left(first).toUpper() + piece.mid(first);
    }
    return pieces.join(u' ');
}

QString valueOrDefault(const std::optional<QString> &value, const QString &defaultValue)
{
    // Delegates so that an empty text inside the optional also falls back.
    return value ? valueOrDefault(*value, defaultValue) : defaultValue;
}

QString valueOrDefault(const QString &value, const QString &defaultValue)
{
    return value.isEmpty() ? defaultValue : value;
}

QVariant valueOrDefault(const QVariant &value, const QVariant &defaultValue)
{
    // Only a null value or an empty string is replaced; 0 or false stay.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return defaultValue;
    return value;
}

namespace {
QString relativeTime(const QDateTime &dateTime, const QString &locale)
{
    const bool brief = locale == QLatin1String("en_short");
    // Elapsed time is measured to Clock's now, so a future date gives a negative span that is
    // flipped and marked.
    qint64 elapsed = dateTime.msecsTo(Clock::instance().nowUtc());
    const bool future = elapsed < 0;
    if (future)
        elapsed = -elapsed;
    const double seconds = elapsed / 1000.0;
    const double minutes = seconds / 60.0;
    const double hours = minutes / 60.0;
    const double days = hours / 24.0;
    // Months count as 30 days and years as 365, and spans are rounded to the nearest unit: 100
    // minutes passes the 90-minute bound and gives 1.67 hours, shown as "2 hours ago".
    const double months = days / 30.0;
    const double years = days / 365.0;
    const auto n = [](double v) { return QString::number(std::llround(v)); };

    QString text;
    if (seconds < 45)
        text = brief ? QStringLiteral("now") : QStringLiteral("a moment");
    else if (seconds < 90)
        text = brief ? QStringLiteral("1 min") : QStringLiteral("a minute");
    else if (minutes < 45)
        text = n(minutes) + (brief ? QStringLiteral(" min") : QStringLiteral(" minutes"));
    else if (minutes < 90)
        text = brief ? QStringLiteral("~1 h") : QStringLiteral("about an hour");
    else if (hours < 24)
        text = n(hours) + (brief ? QStringLiteral(" h") : QStringLiteral(" hours"));
    else if (hours < 48)
        text = brief ? QStringLiteral("~1 d") : QStringLiteral("a day");
    else if (days < 30)
        text = n(days) + (brief ? QStringLiteral(" d") : QStringLiteral(" days"));
    else if (days < 60)
        text = brief ? QStringLiteral("~1 mo") : QStringLiteral("about a month");
    else if (days < 365)
        text = n(months) + (brief ? QStringLiteral(" mo") : QStringLiteral(" months"));
    else if (years < 2)
        text = brief ? QStringLiteral("~1 yr") : QStringLiteral("about a year");
    else
        text = n(years) + (brief ? QStringLiteral(" yr") : QStringLiteral(" years"));
    // Short texts carry no direction, so past and future spans read alike.
    if (brief)
        return text;
    return text + (future ? QStringLiteral(" from now") : QStringLiteral(" ago"));
}
} // namespace

QString dateTimeFormat(const QString &pattern, const std::optional<QDateTime> &dateTime, const QString &locale)
{
    if (!dateTime || !dateTime->isValid())
        return QString();
    if (pattern == QLatin1String("relative"))
        return relativeTime(*dateTime, locale);
    const QLocale loc = locale.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(locale);
    return loc.toString(*dateTime, pattern);
}

void launchURL(const QString &url)
{
    const QUrl address(url);
    const auto failed = [&](const QString &error) {
        return std::runtime_error(
            (QStringLiteral("Could not launch ") + address.toString() + QStringLiteral(": ") + error).toStdString());
    };
    // An unparsable address fails with Qt's parse error before the platform is asked.
    if (!address.isValid())
        throw failed(address.errorString());
    if (!QDesktopServices::openUrl(address))
        throw failed(QStringLiteral("no application could open it"));
}
