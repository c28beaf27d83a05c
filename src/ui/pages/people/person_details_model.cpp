/*
 * Holds what a person's record screen shows and fills it in the order RecordModel drives. linkIds
 * hands over the person and client ids for encryption, and setLinkCiphers keeps the two ciphers.
 * readLists reads the five person lists into their optional outputs. listsRead, called by load
 * once everything has answered, copies the outputs into the shown lists and builds the record
 * address. readRow reads the person's own row for readRecord, and the free functions turn single
 * list rows into display lines.
 */
#include "ui/pages/people/person_details_model.h"

#include "core/business_functions.h"
#include "core/environment_values.h"
#include "core/utilities.h"
#include "db/sqlite_manager.h"

#include <QPointer>

PersonDetailsModel::PersonDetailsModel(std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent)
    : RecordModel(QStringLiteral("person"), QStringLiteral("The record link is off: "), personId, clientId, parent)
{
}

QString lessonText(const GetStudentLessonsRow &row)
{
    // An absent time or session name becomes empty text, but both blanks stay: day "Mon", no time
    // and session "Kids" give "Mon  Kids".
    return row.dayName() + QLatin1Char(' ') + row.time().value_or(QString()) + QLatin1Char(' ')
        + row.sessionName().value_or(QString());
}

QString gradeText(const GetStudentGradesRow &row)
{
    return row.description() + QStringLiteral(" (") + row.style() + QLatin1Char(')');
}

QString licenceText(const GetLicencesRow &row)
{
    return row.description() + QStringLiteral(" (") + formatDate(row.expiryDate(), QStringLiteral("dd/MM/yyyy"))
        + QLatin1Char(')');
}

QString dobText(const std::optional<QString> &dateOfBirth)
{
    // The date is formatted as dd/MM/yyyy, and " - " is shown when that gives no text.
    return valueOrDefault(formatDate(dateOfBirth, QStringLiteral("dd/MM/yyyy")), QStringLiteral(" - "));
}

std::optional<QList<qint64>> PersonDetailsModel::linkIds() const
{
    // The link needs both ids; without either, linkIds gives none and load skips the whole record.
    if (!personId() || !clientId())
        return std::nullopt;
    return QList<qint64> { *personId(), *clientId() };
}

void PersonDetailsModel::setLinkCiphers(const QStringList &ciphers)
{
    // QStringList::value gives an empty string for a missing index, so a short list still sets
    // both fields instead of leaving them absent.
    encryptedPersonId = ciphers.value(0);
    encryptedClientId = ciphers.value(1);
}

QCoro::Task<void> PersonDetailsModel::readLists(qint64 personId)
{
    QPointer<PersonDetailsModel> self(this);
    SQLiteManager &db = SQLiteManager::instance();
    // All asked at once: the worker answers them in order, without a turn of
    // the event loop between one answer and the next question.
    auto packages = db.getStudentPackages(personId);
    auto lessons = db.getStudentLessons(personId);
    auto grades = db.getStudentGrades(personId);
    auto tags = db.getStudentTags(personId);
    auto licences = db.getLicences(personId);
    auto packageRows = co_await packages;
    auto lessonRows = co_await lessons;
    auto gradeRows = co_await grades;
    auto tagRows = co_await tags;
    auto licenceRows = co_await licences;
    // Nothing is stored when the model went away during the waits; load then also returns skipped,
    // so listsRead never runs with unset outputs.
    if (!self)
        co_return;
    packageOutput = packageRows;
    lessonOutput = lessonRows;
    gradeOutput = gradeRows;
    tagOutput = tagRows;
    licenceOutput = licenceRows;
}

void PersonDetailsModel::listsRead()
{
    if (encryptedPersonId && encryptedClientId)
        recordUrl = FFDevEnvironmentValues::instance().kelvoRoot + QStringLiteral("/Site/Students/Details.aspx?Id=")
            + *encryptedPersonId + QStringLiteral("&ClientId=") + *encryptedClientId;
    // The outputs are dereferenced without a check because load calls this only after readLists
    // completed with the model alive, which is exactly when all five were stored.
    packageList = *packageOutput;
    lessonList = *lessonOutput;
    gradeList = *gradeOutput;
    tagList = *tagOutput;
    licenceList = *licenceOutput;
}

QCoro::Task<bool> PersonDetailsModel::readRow(qint64 personId, std::function<bool()> current)
{
    auto reading = SQLiteManager::instance().getStudent(personId);
    const QList<GetStudentRow> rows = co_await reading;
    // A later readRecord or a destroyed model makes this answer stale; it is dropped, the row
    // stays as it was and false tells readRecord so.
    if (!current())
        co_return false;
    student = rows.isEmpty() ? std::nullopt : std::optional<GetStudentRow>(rows.constFirst());
    answered = true;
    emit recordChanged();
    co_return true;
}
