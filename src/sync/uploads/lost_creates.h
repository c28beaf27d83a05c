#pragma once

#include "api/api_call_response.h"
#include "sync/sync_run.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <string>

// A create (POST) that got no answer at all may have reached the server;
// sent again it would make a second record there for the one row here. So
// such an attempt is noted with its row (`UnansweredCreate`: when it was
// sent, and the ids the device held then that could be taken for it), and
// before the create is sent again the server's records of its kind changed
// since that attempt are read with the request of that kind's import. A
// record is adopted only when exactly one of them carries the row's natural
// key, is of the row's school and is none the device knew; with none,
// several, a key too thin to tell people apart or any doubt the create is
// sent again: a second record at the server can be seen and merged, a wrong
// adoption cannot. A status code is an answer: it ends the note, and no
// look-up follows it. When the server cannot say what it holds, the create
// waits for the next run. A row written again since its attempt holds what
// it took since, not what was sent: it is matched only when its key cannot
// have changed, and what it took since still goes up.
class LostCreates
{
public:
    // What the server holds of a kind.
    struct Holdings
    {
        QList<QJsonObject> records;
        // The schools of each person, for records that do not name their own.
        QHash<qint64, QSet<qint64>> schoolsOf;
    };
    // The records changed at or after `since` (UTC "yyyy-MM-ddTHH:mm:ss"),
    // where the kind's request can ask so; nullopt when they could not be read.
    using Fetch = std::function<QCoro::Task<std::optional<Holdings>>(QString since)>;

    struct Kind
    {
        QString step; // the upload step, for the log
        QString name; // the kind, as the notes name it
        // The table's rows that wait for upload, read at every step's start:
        // each row's key as one text, then its SyncComplete.
        std::string waitingKeysSql;
        Fetch fetch;
    };
    // The kind's notes; those of rows that no longer wait are dropped.
    static QCoro::Task<LostCreates> open(Kind kind);

    enum class School { Same, Other, Unknown };
    // A server record that carries the row's natural key.
    struct Match
    {
        std::optional<qint64> id; // its id, when it has one
        School school = School::Same;
        // False when it could not be taken: the kind's id is missing.
        bool usable = true;
        // A match taken by the id `value` holds, when it is one: without it, in doubt.
        static Match byId(const QJsonValue &value);
    };
    // nullopt: the record is not the row's.
    using Matcher = std::function<std::optional<Match>(const QJsonObject &, const Holdings &)>;
    struct Row
    {
        QString key;
        Matcher matches;
        // A key that cannot tell people apart (a person's names alone): no record is taken for it.
        bool thin = false;
        // The natural key is what the row is (its ids): written again on the
        // device since its attempt, the row still carries the key it was sent
        // with. Otherwise such a row may carry another, and is sent again.
        bool keyStays = false;
    };

    enum class Verdict {
        Send, // sent as usual
        Adopt, // `record` is the row's own
        Wait, // the server could not say: not sent, the row stays at 2
    };
    struct Lookup
    {
        Verdict verdict = Verdict::Send;
        QJsonObject record;
        // Adopt: the row was written on the device since its attempt, so the
        // record holds what it held then; what it took since is still to go up.
        bool writtenAgain = false;
    };
    // What to do with the row's create: Send unless its last attempt got no
    // answer; otherwise the server is asked (once per step and attempt time;
    // a failed read marks the run).
    QCoro::Task<Lookup> check(SyncRun &run, Row row);

    // The ids the device holds that could be taken for the row: one column named Id.
    struct Known
    {
        std::string sql;
        QVariantList values;
    };
    // Sends the row's create. The attempt is noted before it leaves (the
    // first note stays, with what the device knew then): one that gets no
    // answer, or whose process ends first, keeps it; an answer ends the note.
    QCoro::Task<ApiCallResponse> send(
        SyncRun &run, QString key, std::function<QCoro::Task<ApiCallResponse>()> create, Known known = {});
    // The row settled without its create (its record taken), or its create
    // was answered: its note goes.
    QCoro::Task<void> settled(QString key);

private:
    QCoro::Task<void> noteAttempt(QString key, QDateTime sentAt, Known known);
    struct Note
    {
        QString sentAt;
        QSet<qint64> known;
        // The row waited as written again (0), not as sent (2), when the step began.
        bool writtenAgain = false;
    };

    Kind m_kind;
    bool m_noted = false; // the file keeps notes
    QHash<QString, Note> m_notes;
    QHash<QString, std::optional<Holdings>> m_held; // by the time asked since
};

namespace lost_creates {

// A key of two ids as the keys' SQL writes it: "a|b".
QString pairKey(qint64 a, qint64 b);

// A request's answer, read when it is a JSON array of objects.
LostCreates::Fetch fetchOnce(std::function<QCoro::Task<ApiCallResponse>(QString since)> request);
// The pages of `page` (from 1) while each is full, and the schools of the
// people in them from `links` (school-person links).
LostCreates::Fetch fetchPeople(std::function<QCoro::Task<ApiCallResponse>(int page, QString since)> page,
    qsizetype pageSize, std::function<QCoro::Task<ApiCallResponse>(QString since)> links);

// How natural keys compare: a record made from the row holds what the row
// sent, so texts are the same only as written (absent as empty: a text in
// another case or with another space is another person's as likely as
// not); dates by their day, in the server's "/" or "-", a time after it
// making no difference; ids as whole numbers.
bool sameText(const QJsonValue &server, const std::optional<QString> &local);
bool sameDate(const QJsonValue &server, const std::optional<QString> &local);
bool sameId(const QJsonValue &server, qint64 local);
// A positive whole number, or nullopt.
std::optional<qint64> idOf(const QJsonValue &value);

} // namespace lost_creates
