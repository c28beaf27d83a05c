#pragma once

#include "core/settings_records.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Small pure functions shared by the screens and the sync runner. Row
// functions read columns by name, so they take any row class with
// `value(column)` (SqliteRow and the query rows built on it).

// Texts and numbers.

// The first run of ASCII digits as a decimal number; 0 when there is none or
// it does not fit a 64-bit integer.
qint64 findAndParseNumber(const QString &text);
QString emptyIfNull(const std::optional<QString> &text);
// The address followed directly by the size query, or the empty text.
QString emptyIfNullImageUrl(const std::optional<QString> &url, const QString &sizeQuery);
// Single quotes doubled, for text inside an SQL string literal. Bound values
// never go through this.
QString sqlSafeText(const QString &text);
// Whether the dotted version is newer than this build's version.
bool versionIsNewer(const QString &version);
// The same against any base version (kept separate for the tests).
bool versionIsNewerThan(const QString &version, const QString &base);

template <typename Row>
QString profileSuccessMessage(const QList<qint64> &selectedSessionIds, const QList<Row> &sessions)
{
    if (selectedSessionIds.isEmpty())
        return QStringLiteral("Nothing was selected");
    QStringList names;
    for (qint64 id : selectedSessionIds) {
        // An id without its row is left out rather than failing the message.
        for (const Row &row : sessions) {
            if (row.value(QStringLiteral("SessionId")).toLongLong() == id) {
                names.append(row.value(QStringLiteral("SessionName")).toString());
                break;
            }
        }
    }
    return QStringLiteral("You're all set for ") + names.join(QStringLiteral(", "));
}

// Attendance register.

template <typename Row> QList<Row> filterLessonNames(const QList<Row> &rows, bool attended)
{
    QList<Row> out;
    const qint64 wanted = attended ? 1 : 0;
    for (const Row &row : rows) {
        const QVariant v = row.value(QStringLiteral("IsAttended"));
        if (!v.isNull() && v.toLongLong() == wanted)
            out.append(row);
    }
    return out;
}

template <typename Row> QString adminViewHeaderText(const QList<Row> &rows, bool attended)
{
    const qsizetype n = filterLessonNames(rows, attended).size();
    return (attended ? QStringLiteral("Attended - ") : QStringLiteral("Registered - ")) + QString::number(n);
}

bool filterLessonNamesAny(const LessonNameFiltersStruct &filters);
int getCrossAxisCount(double width);
// Toggles the id in the list (first occurrence removed, else appended);
// changes the given list and returns it.
QList<qint64> &updateSelectedSessionsToRegister(qint64 sessionId, QList<qint64> &selected);

// Colours.

QColor getColorV2(
    qint64 sessionId, const QList<qint64> &selected, qint64 isFull, qint64 isRegistered, qint64 bookingCondition);
QColor getColorFromString(const QString &text);

// Dates, in the device's local time. Patterns use the usual letters
// (d, M, y, H, h, m, s, E, a); month and day names are English.

QString formatDate(const std::optional<QString> &dateText, const QString &pattern, bool todayIfMissing = false);
// The first day of the month before the current one.
QString getDataStartDate(const QString &pattern);
QDateTime todayPlusDays(int days);
// The location QR payload on the given landing page.
QString getJsonQRCode(qint64 locationId, const QString &landingPage);
// The same on this installation's landing page.
QString getJsonQRCode(qint64 locationId);
