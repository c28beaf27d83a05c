/*
 * Builds the query strings that both the imports and the uploads send, taking each last-sync part
 * from imports::sinceKey.
 */
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"

QString appointmentsQuery(const QString &windowStart, const std::optional<QString> &lastSync)
{
    return QStringLiteral("?startdate=") + windowStart + imports::sinceKey(lastSync, false);
}

QString personPageQuery(int page, const std::optional<QString> &lastSync, int track)
{
    // The page number follows the fixed roles filter; the since part, when added, comes after it.
    QString query = QStringLiteral("?personroles=499423&page=") + QString::number(page);
    // Track 4 always asks for everyone.
    if (track < 4)
        query += imports::sinceKey(lastSync, false);
    return query;
}

QString sessionPersonsQuery(const QString &windowStart, const QString &windowEnd)
{
    return QStringLiteral("?fromSessionDate=") + windowStart + QStringLiteral("&toSessionDate=") + windowEnd;
}

QString changedSinceQuery(const std::optional<QString> &lastSync)
{
    return imports::sinceKey(lastSync, true);
}

QString clientPersonQuery(const std::optional<QString> &lastSync)
{
    // Differs from changedSinceQuery only in the parameter name it passes to sinceKey.
    return imports::sinceKey(lastSync, true, "editedSince");
}
