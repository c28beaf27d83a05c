#include "sync/uploads/lost_creates.h"

#include "db/sqlite_manager.h"
#include "sync/sync_logging.h"

#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <cmath>

QCoro::Task<LostCreates> LostCreates::before(std::string keysSql, QString step, Fetch fetch)
{
    QFuture<QSet<QString>> keys = SQLiteManager::instance().run([sql = std::move(keysSql)](SqliteDatabase &db) {
        QSet<QString> out;
        for (const SqliteRow &row : db.query(sql))
            out.insert(row.data().value(0).second.toString());
        return out;
    });
    LostCreates lost;
    lost.m_earlier = co_await keys;
    lost.m_step = std::move(step);
    lost.m_fetch = std::move(fetch);
    co_return lost;
}

QCoro::Task<LostCreates::Lookup> LostCreates::check(
    SyncRun &run, QString key, std::function<bool(const QJsonObject &)> matches)
{
    if (!m_earlier.contains(key))
        co_return Lookup { Verdict::Send, {} };
    if (!m_fetched) {
        m_fetched = true;
        QCoro::Task<std::optional<QList<QJsonObject>>> fetched = m_fetch();
        m_records = co_await fetched;
        run.throwIfCancelled();
    }
    if (!m_records) {
        run.markFailure(
            m_step + QStringLiteral(" could not read what the server holds of a create whose answer was lost"));
        co_return Lookup { Verdict::Wait, {} };
    }
    for (const QJsonObject &record : *m_records) {
        if (matches(record)) {
            qCDebug(lcSync).noquote() << m_step
                    + QStringLiteral(": a create whose answer was lost is at the server already; its record is taken");
            co_return Lookup { Verdict::Adopt, record };
        }
    }
    co_return Lookup { Verdict::Send, {} };
}

namespace lost_creates {

QString pairKey(qint64 a, qint64 b)
{
    return QString::number(a) + QLatin1Char('|') + QString::number(b);
}

std::optional<QList<QJsonObject>> objectsOf(const ApiCallResponse &response)
{
    if (!response.succeeded() || !response.jsonBody || !response.jsonBody->isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue &v : response.jsonBody->toArray())
        if (v.isObject())
            out << v.toObject();
    return out;
}

LostCreates::Fetch fetchOnce(std::function<QCoro::Task<ApiCallResponse>()> request)
{
    return [request = std::move(request)]() -> QCoro::Task<std::optional<QList<QJsonObject>>> {
        const std::function<QCoro::Task<ApiCallResponse>()> call = request;
        QCoro::Task<ApiCallResponse> answered = call();
        const ApiCallResponse response = co_await answered;
        co_return objectsOf(response);
    };
}

LostCreates::Fetch fetchPages(std::function<QCoro::Task<ApiCallResponse>(int page)> page, qsizetype pageSize)
{
    return [page = std::move(page), pageSize]() -> QCoro::Task<std::optional<QList<QJsonObject>>> {
        const std::function<QCoro::Task<ApiCallResponse>(int)> call = page;
        QList<QJsonObject> all;
        for (int n = 1;; ++n) {
            QCoro::Task<ApiCallResponse> answered = call(n);
            const ApiCallResponse response = co_await answered;
            const std::optional<QList<QJsonObject>> records = objectsOf(response);
            if (!records)
                co_return std::nullopt;
            all << *records;
            // Full by what the server sent, as the import counts it.
            if (response.jsonBody->toArray().size() != pageSize)
                co_return all;
        }
    };
}

namespace {

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

QString dateKey(QString text)
{
    return text.trimmed().replace(QLatin1Char('/'), QLatin1Char('-')).left(10);
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

} // namespace

bool sameText(const QJsonValue &server, const std::optional<QString> &local)
{
    return textOf(server).trimmed().compare(local.value_or(QString()).trimmed(), Qt::CaseInsensitive) == 0;
}

bool samePhone(const QJsonValue &server, const std::optional<QString> &local)
{
    return digits(textOf(server)) == digits(local.value_or(QString()));
}

bool sameDate(const QJsonValue &server, const std::optional<QString> &local)
{
    return dateKey(textOf(server)) == dateKey(local.value_or(QString()));
}

bool sameId(const QJsonValue &server, qint64 local)
{
    const double d = server.toDouble(std::nan(""));
    return server.isDouble() && d == std::trunc(d) && qint64(d) == local;
}

} // namespace lost_creates
