/*
 * Keeps and consults the notes of creates whose request got no answer. open reads, on the database
 * thread, which rows still wait and the kind's stored notes, and drops the notes of rows that no
 * longer wait. check then decides per row whether to send, adopt a server record or wait, fetching
 * the server's records once per attempt time. send writes the note before the request and removes
 * it when any status comes back. The lost_creates helpers build the fetch functions and compare a
 * record's fields with a row's.
 */
#include "sync/uploads/lost_creates.h"

#include "core/clock.h"
#include "db/queries/query_indexes.h"
#include "db/sqlite_manager.h"
#include "sync/sync_logging.h"

#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <QStringList>
#include <cmath>
#include <utility>

namespace {

constexpr const char *kTimePattern = "yyyy-MM-dd'T'HH:mm:ss";

// Reads the comma list that group_concat stored in KnownIds; a part that is not a number reads as
// 0, which idOf never yields for a record.
QSet<qint64> idsOf(const QString &text)
{
    QSet<qint64> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(part.toLongLong());
    return ids;
}

// True when the request got an answer with a status, whatever it was.
bool answered(const ApiCallResponse &response)
{
    // Any status counts, even an error status; a request with no status leaves the note for the
    // next run's look-up.
    return response.statusCode > 0;
}

// The one record that can be the row's own, or nullopt: no record, several,
// or one in doubt (its school or id unknown). Records the device knew
// (`known`) and those of another school do not count; `found` is how many did.
std::optional<QJsonObject> ownRecord(
    const LostCreates::Holdings &held, const LostCreates::Matcher &matches, const QSet<qint64> &known, qsizetype &found)
{
    std::optional<QJsonObject> own;
    bool doubt = false;
    qsizetype n = 0;
    for (const QJsonObject &record : held.records) {
        const std::optional<LostCreates::Match> m = matches(record, held);
        // For example, of three matching records, one has an id the device knew and one is of
        // another school. n ends at 1 and that record is returned, unless its school is Unknown or
        // its id is missing, which puts it in doubt and gives nullopt. `found` still counts a
        // doubtful record, for the log.
        if (!m || (m->id && known.contains(*m->id)) || m->school == LostCreates::School::Other)
            continue;
        ++n;
        doubt = doubt || !m->usable || m->school == LostCreates::School::Unknown;
        own = record;
    }
    found = n;
    if (n != 1 || doubt)
        return std::nullopt;
    return own;
}

// The objects of one answer that is a JSON array; nullopt for a failed request or another body.
std::optional<QList<QJsonObject>> objectsOf(const ApiCallResponse &response)
{
    if (!response.succeeded() || !response.jsonBody || !response.jsonBody->isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    // Elements that are not objects are skipped, not refused.
    for (const QJsonValue &v : response.jsonBody->toArray())
        if (v.isObject())
            out << v.toObject();
    return out;
}

} // namespace

QCoro::Task<LostCreates> LostCreates::open(Kind kind)
{
    struct Opened
    {
        bool noted = false;
        QHash<QString, Note> notes;
    };
    QFuture<Opened> read = SQLiteManager::instance().run(
        [name = kind.name, waitingSql = kind.waitingKeysSql](SqliteDatabase &db) {
            Opened out;
            // Each waiting row's key: true for a row at 0, written on the device since its attempt.
            QHash<QString, bool> waiting;
            // The value is true when SyncComplete is 0 (written again since the attempt); any
            // other waiting state gives false.
            for (const SqliteRow &row : db.query(waitingSql))
                waiting.insert(row.data().value(0).second.toString(), row.data().value(1).second.toLongLong() == 0);
            // Without the notes table m_noted stays false, so noteAttempt writes nothing and check
            // always answers Send.
            if (!holdsUnansweredCreates(db))
                return out;
            out.noted = true;
            QStringList stale;
            for (const SqliteRow &row :
                db.query("SELECT RowKey, SentAt, KnownIds FROM UnansweredCreate WHERE Kind = ?", { name })) {
                const QString key = row.textValue(QStringLiteral("RowKey")).value_or(QString());
                const auto at = waiting.constFind(key);
                // A row sent, refused or gone since has nothing left to find.
                if (at == waiting.cend()) {
                    stale << key;
                    continue;
                }
                out.notes.insert(key,
                    Note { row.textValue(QStringLiteral("SentAt")).value_or(QString()),
                        idsOf(row.textValue(QStringLiteral("KnownIds")).value_or(QString())), *at });
            }
            // Stale notes are deleted in the same database call, after the read has finished with
            // its rows.
            for (const QString &key : stale)
                db.execute("DELETE FROM UnansweredCreate WHERE Kind = ? AND RowKey = ?", { name, key });
            return out;
        });
    Opened opened = co_await read;
    LostCreates lost;
    lost.m_kind = std::move(kind);
    lost.m_noted = opened.noted;
    lost.m_notes = std::move(opened.notes);
    co_return lost;
}

LostCreates::Match LostCreates::Match::byId(const QJsonValue &value)
{
    Match m;
    m.id = lost_creates::idOf(value);
    m.usable = m.id.has_value();
    return m;
}

QCoro::Task<LostCreates::Lookup> LostCreates::check(SyncRun &run, Row row)
{
    const auto note = m_notes.constFind(row.key);
    // A row with no note is sent at once, with no server read.
    if (note == m_notes.cend())
        co_return Lookup { Verdict::Send, {} };
    const QString step = m_kind.step;
    if (row.thin) {
        qCDebug(lcSync).noquote() << step
                + QStringLiteral(": a create whose answer was lost is sent again: its key cannot tell people apart");
        co_return Lookup { Verdict::Send, {} };
    }
    if (note->writtenAgain && !row.keyStays) {
        qCDebug(lcSync).noquote() << step
                + QStringLiteral(": a create whose answer was lost is sent again: its row was written again since");
        co_return Lookup { Verdict::Send, {} };
    }
    // These are copied before the fetch is awaited, since the iterator into m_notes would not
    // survive an insert or removal made meanwhile.
    const QString since = note->sentAt;
    const bool writtenAgain = note->writtenAgain;
    const QSet<qint64> known = note->known;
    // The server is read once per attempt time within this step, and a failed read is cached too.
    // For example, two rows noted in the same second share one request, and after a failure both
    // wait.
    if (!m_held.contains(since)) {
        QCoro::Task<std::optional<Holdings>> fetched = m_kind.fetch(since);
        std::optional<Holdings> held = co_await fetched;
        run.throwIfCancelled();
        m_held.insert(since, std::move(held));
    }
    const std::optional<Holdings> &held = m_held[since];
    if (!held) {
        run.markFailure(step + QStringLiteral(" could not read what the server holds of a create whose answer was lost"));
        co_return Lookup { Verdict::Wait, {} };
    }
    qsizetype found = 0;
    // Adopt needs ownRecord to find exactly one record free of doubt; any other count, zero
    // included, sends the create again.
    if (std::optional<QJsonObject> own = ownRecord(*held, row.matches, known, found)) {
        qCDebug(lcSync).noquote() << step
                + QStringLiteral(": a create whose answer was lost is at the server already; its record is taken");
        co_return Lookup { Verdict::Adopt, *own, writtenAgain };
    }
    qCDebug(lcSync).noquote() << step
            + QStringLiteral(": a create whose answer was lost is sent again: %1 of the server's records could be it")
                  .arg(found);
    co_return Lookup { Verdict::Send, {} };
}

QCoro::Task<ApiCallResponse> LostCreates::send(
    SyncRun &run, QString key, std::function<QCoro::Task<ApiCallResponse>()> create, Known known)
{
    // Before the request leaves: what the server changed after this, it may have changed for it.
    const QDateTime sentAt = Clock::instance().nowUtc();
    // Noted before it leaves, and forgotten once answered: a process that
    // ends first (killed, switched off) leaves the note for the next one.
    QCoro::Task<void> noted = noteAttempt(key, sentAt, std::move(known));
    co_await noted;
    run.throwIfCancelled();
    QCoro::Task<ApiCallResponse> sent = create();
    ApiCallResponse response = co_await sent;
    run.throwIfCancelled();
    // Without a status the note stays, and the next run looks at the server before sending again.
    if (answered(response)) {
        QCoro::Task<void> gone = settled(std::move(key));
        co_await gone;
        run.throwIfCancelled();
    }
    co_return response;
}

QCoro::Task<void> LostCreates::noteAttempt(QString key, QDateTime sentAt, Known known)
{
    // The first attempt's note stands: the ids known before it, and records changed since it.
    if (!m_noted || m_notes.contains(key))
        co_return;
    const QString sent = sentAt.toUTC().toString(QLatin1String(kTimePattern));
    // The in-memory note has no known ids and writtenAgain false; the ids are stored only in the
    // table and are read back by the next open.
    m_notes.insert(key, Note { sent, {}, false });
    // SQLite gathers the known ids inside the insert: the appointment query becomes ifnull((SELECT
    // group_concat(Id) FROM (SELECT AppointmentId AS Id ...)), ''), giving '' when the person has
    // none. Its values follow the kind, key and time.
    const std::string knownSql
        = known.sql.empty() ? std::string("''") : "ifnull((SELECT group_concat(Id) FROM (" + known.sql + ")), '')";
    QVariantList values { m_kind.name, key, sent };
    values << known.values;
    QFuture<void> noted = SQLiteManager::instance().run(
        [sql = "INSERT OR IGNORE INTO UnansweredCreate (Kind, RowKey, SentAt, KnownIds) SELECT ?, ?, ?, " + knownSql,
            values](SqliteDatabase &db) { db.execute(sql, values); });
    co_await noted;
}

QCoro::Task<void> LostCreates::settled(QString key)
{
    // The stored note is removed only when this step held the note in memory; a key without a note
    // costs no database call.
    if (!m_notes.remove(key))
        co_return;
    QFuture<void> gone = SQLiteManager::instance().run([name = m_kind.name, key](SqliteDatabase &db) {
        db.execute("DELETE FROM UnansweredCreate WHERE Kind = ? AND RowKey = ?", { name, key });
    });
    co_await gone;
}

namespace lost_creates {

QString pairKey(qint64 a, qint64 b)
{
    // Written the way the waiting SQL writes its key: pairKey(-3, 42) gives "-3|42", so notes and
    // waiting rows compare as text.
    return QString::number(a) + QLatin1Char('|') + QString::number(b);
}

LostCreates::Fetch fetchOnce(std::function<QCoro::Task<ApiCallResponse>(QString since)> request)
{
    return [request = std::move(request)](QString since) -> QCoro::Task<std::optional<LostCreates::Holdings>> {
        // The request is copied into the coroutine's frame, because the lambda's captures belong
        // to the closure object, which may be gone while the call is suspended.
        const std::function<QCoro::Task<ApiCallResponse>(QString)> call = request;
        QCoro::Task<ApiCallResponse> answered = call(std::move(since));
        const ApiCallResponse response = co_await answered;
        std::optional<QList<QJsonObject>> records = objectsOf(response);
        if (!records)
            co_return std::nullopt;
        co_return LostCreates::Holdings { std::move(*records), {} };
    };
}

LostCreates::Fetch fetchPeople(std::function<QCoro::Task<ApiCallResponse>(int page, QString since)> page,
    qsizetype pageSize, std::function<QCoro::Task<ApiCallResponse>(QString since)> links)
{
    return [page = std::move(page), pageSize, links = std::move(links)](
               QString since) -> QCoro::Task<std::optional<LostCreates::Holdings>> {
        const std::function<QCoro::Task<ApiCallResponse>(int, QString)> callPage = page;
        const std::function<QCoro::Task<ApiCallResponse>(QString)> callLinks = links;
        LostCreates::Holdings held;
        // Pages are fetched from 1 until one holds a count other than pageSize. With pageSize 100,
        // pages of 100, 100 and 37 make three requests; a last page of exactly 100 costs one more,
        // empty, request.
        for (int n = 1;; ++n) {
            QCoro::Task<ApiCallResponse> answered = callPage(n, since);
            const ApiCallResponse response = co_await answered;
            const std::optional<QList<QJsonObject>> records = objectsOf(response);
            if (!records)
                co_return std::nullopt;
            held.records << *records;
            // Full by what the server sent, as the import counts it.
            if (response.jsonBody->toArray().size() != pageSize)
                break;
        }
        // Any failed page or links read makes the whole fetch nullopt, so the row waits rather
        // than being judged on part of the records.
        QCoro::Task<ApiCallResponse> answered = callLinks(since);
        const std::optional<QList<QJsonObject>> linked = objectsOf(co_await answered);
        if (!linked)
            co_return std::nullopt;
        for (const QJsonObject &link : *linked) {
            const std::optional<qint64> person = idOf(link.value(QLatin1String("personId")));
            const std::optional<qint64> school = idOf(link.value(QLatin1String("clientId")));
            // Only links with both a valid person id and a valid school id are kept, and a person
            // may gather several schools.
            if (person && school)
                held.schoolsOf[*person].insert(*school);
        }
        co_return held;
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

// The day of a date as the import stores it ("/" read as "-"), without a time after it.
QString dayText(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Slashes become dashes, and a 'T' at index 10 cuts the text to its first ten characters; a
    // date in another layout is compared whole.
    return text.indexOf(QLatin1Char('T')) == 10 ? text.left(10) : text;
}

} // namespace

bool sameText(const QJsonValue &server, const std::optional<QString> &local)
{
    return textOf(server) == local.value_or(QString());
}

bool sameDate(const QJsonValue &server, const std::optional<QString> &local)
{
    return dayText(textOf(server)) == dayText(local.value_or(QString()));
}

bool sameId(const QJsonValue &server, qint64 local)
{
    // NaN as the default fails the comparison for a value that is not a number. A fractional value
    // such as 7.5 never matches, while 7.0 matches 7.
    const double d = server.toDouble(std::nan(""));
    return server.isDouble() && d == std::trunc(d) && qint64(d) == local;
}

std::optional<qint64> idOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The upper bound stays below 2^53 (about 9.007e15), where every whole number is exact as a
    // double; zero and negatives give nullopt.
    if (d < 1 || d != std::trunc(d) || d > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

} // namespace lost_creates
