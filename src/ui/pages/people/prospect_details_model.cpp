/*
 * Holds what the prospect screen shows, filled in RecordModel's order. linkIds offers the person
 * id alone for encryption, and setLinkCiphers keeps its cipher. readLists reads upcoming and past
 * appointments into optional outputs, and listsRead copies them out and builds the eDD address.
 * readRow works in two steps, first the prospect's row and then the interests, emitting
 * recordChanged after each so the page can show the row while the interests are still pending.
 */
#include "ui/pages/people/prospect_details_model.h"

#include "core/business_functions.h"
#include "core/environment_values.h"
#include "core/utilities.h"
#include "db/sqlite_manager.h"

#include <QPointer>

ProspectDetailsModel::ProspectDetailsModel(
    std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent)
    : RecordModel(QStringLiteral("prospect"), QStringLiteral("The eDD link is off: "), personId, clientId, parent)
{
}

QString appointmentText(const QString &sessionDate, const QString &appointmentName)
{
    // The date part falls back to "-", so the name is always preceded by a date text and a blank.
    return valueOrDefault(formatDate(sessionDate, QStringLiteral("dd/MM/yyyy")), QStringLiteral("-")) + QLatin1Char(' ')
        + appointmentName;
}

std::optional<QList<qint64>> ProspectDetailsModel::linkIds() const
{
    // The eDD link needs the person alone.
    if (!personId())
        return std::nullopt;
    return QList<qint64> { *personId() };
}

void ProspectDetailsModel::setLinkCiphers(const QStringList &ciphers)
{
    // A missing cipher gives an empty string through value, so the field is set whenever this
    // runs.
    encryptedPersonId = ciphers.value(0);
}

QCoro::Task<void> ProspectDetailsModel::readLists(qint64 personId)
{
    QPointer<ProspectDetailsModel> self(this);
    SQLiteManager &db = SQLiteManager::instance();
    // All asked at once: the worker answers them in order, without a turn of
    // the event loop between one answer and the next question.
    auto upcoming = db.getProspectUpcomingAppointments(personId);
    auto past = db.getProspectPastAppointments(personId);
    auto upcomingRows = co_await upcoming;
    auto pastRows = co_await past;
    // Nothing is stored when the model went away during the waits; load then returns skipped and
    // listsRead never runs with unset outputs.
    if (!self)
        co_return;
    upcomingAppointmentOutput = upcomingRows;
    pastAppointmentOutput = pastRows;
}

void ProspectDetailsModel::listsRead()
{
    if (encryptedPersonId)
        eddUrl = FFDevEnvironmentValues::instance().kelvoRoot + QStringLiteral("/Site/Financial/eDD/Create.aspx?ids=")
            + *encryptedPersonId;
    // Both outputs are set by now, since load calls this only after readLists finished with the
    // model alive.
    upcomingAppointmentList = *upcomingAppointmentOutput;
    pastAppointmentList = *pastAppointmentOutput;
}

QCoro::Task<bool> ProspectDetailsModel::readRow(qint64 personId, std::function<bool()> current)
{
    auto reading = SQLiteManager::instance().qryProspectRecord(personId);
    const QList<QryProspectRecordRow> rows = co_await reading;
    if (!current())
        co_return false;
    // The row is published before the interests are asked for, so the page can fill in while they
    // load.
    record = rows.isEmpty() ? std::nullopt : std::optional<QryProspectRecordRow>(rows.constFirst());
    answered = true;
    emit recordChanged();
    auto interestReading = SQLiteManager::instance().getInterests(personId);
    const QList<GetInterestsRow> interestRows = co_await interestReading;
    // Checked again after the second wait: a newer read started meanwhile discards these interests
    // and sets its own.
    if (!current())
        co_return false;
    interests = interestRows;
    emit recordChanged();
    co_return true;
}
