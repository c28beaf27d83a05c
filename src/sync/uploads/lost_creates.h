#pragma once

#include "api/api_call_response.h"
#include "sync/sync_run.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <string>

// A create (POST) whose answer was lost may have reached the server; sent
// again it would make a second record there for the one row here. So a
// create whose row an earlier run took (the row is still at 2 when the step
// begins: its last attempt got no decisive answer) is first looked for in
// what the server holds of its kind, read with the request of that kind's
// import, by the row's natural key. A record found is adopted instead of a
// second one made; when the server cannot say what it holds, the create
// waits for the next run.
class LostCreates
{
public:
    // The server's records of the kind, or nullopt when they could not be read.
    using Fetch = std::function<QCoro::Task<std::optional<QList<QJsonObject>>>()>;

    // The keys (`keysSql` gives one text per row) of the rows at 2 before
    // the step moves its rows from 0 to 2: call it first in the step.
    static QCoro::Task<LostCreates> before(std::string keysSql, QString step, Fetch fetch);

    enum class Verdict {
        Send, // not at the server: sent as usual
        Adopt, // the server holds it: `record` is its record
        Wait, // the server could not say: not sent, the row stays at 2
    };
    struct Lookup
    {
        Verdict verdict = Verdict::Send;
        QJsonObject record;
    };
    // What to do with the create of the row of `key`: Send when no earlier
    // run took it; otherwise the server's records (read once per step; a
    // failed read marks the run) are searched with `matches`.
    QCoro::Task<Lookup> check(SyncRun &run, QString key, std::function<bool(const QJsonObject &)> matches);

private:
    QSet<QString> m_earlier;
    QString m_step;
    Fetch m_fetch;
    bool m_fetched = false;
    std::optional<QList<QJsonObject>> m_records;
};

namespace lost_creates {

// A key of two ids as the keys' SQL writes it: "a|b".
QString pairKey(qint64 a, qint64 b);

// The objects of one answer that is a JSON array; nullopt for a failed request or another body.
std::optional<QList<QJsonObject>> objectsOf(const ApiCallResponse &response);
// A request's answer as objectsOf() reads it.
LostCreates::Fetch fetchOnce(std::function<QCoro::Task<ApiCallResponse>()> request);
// The pages of `page` (from 1) while each is full.
LostCreates::Fetch fetchPages(std::function<QCoro::Task<ApiCallResponse>(int page)> page, qsizetype pageSize);

// How natural keys compare: texts without regard to case or surrounding
// space (absent as empty), telephone numbers by their digits, dates by their
// "yyyy-MM-dd" (a time after it, or "/" for "-", make no difference).
bool sameText(const QJsonValue &server, const std::optional<QString> &local);
bool samePhone(const QJsonValue &server, const std::optional<QString> &local);
bool sameDate(const QJsonValue &server, const std::optional<QString> &local);
bool sameId(const QJsonValue &server, qint64 local);

} // namespace lost_creates
