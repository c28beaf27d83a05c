/*
 * Pure helpers for texts, versions, colours, filters and dates used by screens and sync. Dates are
 * formatted with a fixed English (UK) locale after ICU-style pattern letters are translated, and
 * every "now" comes from Clock::instance(), so installing a test clock fixes each date result.
 * Versions compare dotted parts as numbers, and colour and QR helpers build values straight from
 * their inputs.
 */
#include "core/business_functions.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/environment_values.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {
// Date patterns arrive in the usual ICU letters; Qt spells weekday names and
// the AM/PM marker differently.
QString qtPattern(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Each quote mark toggles literal mode and is copied, so letters inside quotes pass
        // through untranslated.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out.append(c);
            continue;
        }
        if (quoted) {
            out.append(c);
            continue;
        }
        // A run of E letters is consumed whole: four or more become the full weekday name, one to
        // three the short one, so "EEE d" gives "ddd d".
        if (c == QLatin1Char('E')) {
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern.at(i + run) == QLatin1Char('E'))
                ++run;
            out.append(run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"));
            i += run - 1;
        } else if (c == QLatin1Char('a')) {
            // ICU "a" is the AM/PM marker, which Qt spells AP.
            out.append(QStringLiteral("AP"));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString format(const QDateTime &dt, const QString &pattern)
{
    // The fixed locale keeps month and day names English whatever the device locale is.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(dt, qtPattern(pattern));
}

QString format(const QDate &d, const QString &pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, qtPattern(pattern));
}

// ISO-style date or date-time: "2024-03-05", "2024-03-05 10:15:00",
// "2024-03-05T10:15:00.123Z", "2024-03-05T10:15:00+02:00", "20240305".
QDateTime parseIsoDate(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression spaceSeparator(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    // The space becomes T only when a digit follows it, so "2024-03-05 10:15:00" reaches the ISO
    // parser as "2024-03-05T10:15:00".
    text.replace(spaceSeparator, QStringLiteral("\\1T\\2"));
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    // Fallbacks for plain dates: a ten-character ISO date or an eight-digit yyyyMMdd becomes local
    // midnight; anything else gives an invalid QDateTime.
    if (text.size() == 10) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            return d.startOfDay();
    }
    if (text.size() == 8) {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (d.isValid())
            return d.startOfDay();
    }
    return {};
}

std::optional<qint64> decimalPart(const QString &part)
{
    // Only all-digit parts count, so "", "-1" or "3a" give nullopt; toLongLong still fails on
    // overflow.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(part).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = part.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}
}

qint64 findAndParseNumber(const QString &text)
{
    // Finds the first ASCII digit and then reads to the end of that run; "Room 12b3" gives 12.
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            start = i;
            break;
        }
    }
    if (start < 0)
        return 0;
    qsizetype end = start;
    while (end < text.size() && text.at(end).unicode() >= u'0' && text.at(end).unicode() <= u'9')
        ++end;
    bool ok = false;
    const qint64 v = text.mid(start, end - start).toLongLong(&ok, 10);
    // A digit run too long for qint64 fails to convert and gives 0.
    return ok ? v : 0;
}

QString emptyIfNull(const std::optional<QString> &text)
{
    // The literal text "null" is treated like a missing value.
    if (!text || *text == QLatin1String("null"))
        return QString();
    return *text;
}

QString emptyIfNullImageUrl(const std::optional<QString> &url, const QString &sizeQuery)
{
    if (!url || *url == QLatin1String("null"))
        return QString();
    return *url + sizeQuery;
}

QString sqlSafeText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

bool versionIsNewerThan(const QString &version, const QString &base)
{
    const QStringList given = version.split(QLatin1Char('.'));
    const QStringList built = base.split(QLatin1Char('.'));
    const qsizetype n = qMin(given.size(), built.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto a = decimalPart(given.at(i));
        const auto b = decimalPart(built.at(i));
        // A part that is not a number cannot show that the version is newer.
        if (!a || !b)
            return false;
        if (*a > *b)
            return true;
        if (*a < *b)
            return false;
    }
    return false;
}

bool versionIsNewer(const QString &version)
{
    return versionIsNewerThan(version, QString::fromLatin1(kAppVersion));
}

bool filterLessonNamesAny(const LessonNameFiltersStruct &f)
{
    // A flag counts only when it is set and false; unset flags do not mark a filter as active.
    for (const auto &flag : { f.DdStudent, f.Student, f.Prospect, f.CancelledStudents, f.SuspendedStudent })
        if (flag.has_value() && !*flag)
            return true;
    if (!f.tags().isEmpty())
        return true;
    return f.photoConsent() != QLatin1String("All");
}

int getCrossAxisCount(double width)
{
    // One column per 180 units of width, never fewer than 2: 500 gives floor(2.77) = 2, so 2, and
    // 900 gives 5.
    const double columns = std::floor(width / 180.0);
    if (!(columns >= 2.0)) // also catches NaN
        return 2;
    // Huge widths are clamped so the cast cannot overflow.
    if (columns > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(columns);
}

QList<qint64> &updateSelectedSessionsToRegister(qint64 sessionId, QList<qint64> &selected)
{
    const qsizetype at = selected.indexOf(sessionId);
    if (at >= 0)
        selected.removeAt(at);
    else
        selected.append(sessionId);
    return selected;
}

QColor getColorV2(
    qint64 sessionId, const QList<qint64> &selected, qint64 isFull, qint64 isRegistered, qint64 bookingCondition)
{
    // A full session, or an unregistered one whose booking condition isn't 1, gets the first
    // colour regardless of selection; otherwise selection picks between the other two.
    if (isFull == 1 || (isRegistered == 0 && bookingCondition != 1))
        return QColor::fromRgba(0xFF807E7C);
    return selected.contains(sessionId) ? QColor::fromRgba(0xFF04A24C) : QColor::fromRgba(0xFFEC7700);
}

QColor getColorFromString(const QString &text)
{
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    // Anything besides hex digits after removing '#', including empty text, gives a fully
    // transparent colour.
    if (!hexDigits.match(hex).hasMatch())
        return QColor::fromRgba(0x00000000);
    // Only the lowest 24 bits count: the last six digits, whatever the length.
    const QString low = hex.right(6);
    const QRgb rgb = low.toUInt(nullptr, 16);
    // Alpha is forced opaque: "#1A2B3C4D" keeps "2B3C4D", and "#FFF" becomes 0x000FFF rather than
    // an expanded short form.
    return QColor::fromRgba(0xFF000000u | rgb);
}

QString formatDate(const std::optional<QString> &dateText, const QString &pattern, bool todayIfMissing)
{
    if (dateText) {
        const QDateTime dt = parseIsoDate(*dateText);
        // Text that is present but unparsable gives empty text, never today's date.
        return dt.isValid() ? format(dt, pattern) : QString();
    }
    return todayIfMissing ? format(Clock::instance().nowLocal(), pattern) : QString();
}

QString getDataStartDate(const QString &pattern)
{
    const QDate today = Clock::instance().nowLocal().date();
    // Goes to the first of this month and then back one month: on 15 Jan 2024 the result is 1 Dec
    // 2023.
    const QDate firstOfPrevious = QDate(today.year(), today.month(), 1).addMonths(-1);
    return format(firstOfPrevious, pattern);
}

QDateTime todayPlusDays(int days)
{
    // qint64 arithmetic keeps large day counts from overflowing int; the time of day is kept.
    return Clock::instance().nowLocal().addSecs(qint64(days) * 24 * 60 * 60);
}

QString getJsonQRCode(qint64 locationId, const QString &landingPage)
{
    // The date part is always yyyy-MM-dd in local time, whatever pattern the screens use.
    return landingPage + QStringLiteral("?locationid=") + QString::number(locationId) + QStringLiteral("&currentdate=")
        + format(Clock::instance().nowLocal().date(), QStringLiteral("yyyy-MM-dd"));
}

QString getJsonQRCode(qint64 locationId)
{
    return getJsonQRCode(locationId, FFDevEnvironmentValues::instance().QRLandingPage);
}
