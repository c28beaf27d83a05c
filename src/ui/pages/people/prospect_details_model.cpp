#include "ui/pages/people/prospect_details_model.h"

#include "api/kelvo_encrypt.h"
#include "core/business_functions.h"
#include "core/environment_values.h"
#include "core/utilities.h"
#include "db/sqlite_manager.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"

#include <QDebug>
#include <QPointer>

ProspectDetailsModel::ProspectDetailsModel(
    std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent)
    : TesselModel(parent)
    , m_personId(personId)
    , m_clientId(clientId)
{
}

void ProspectDetailsModel::initState(QObject *)
{
    syncStatusBannerModel = new SyncStatusBannerModel(this);
    editableStudentPhotoModel = new EditableStudentPhotoModel(this);
    consentGivenModel = new ConsentGivenModel(this);
}

QString appointmentText(const QString &sessionDate, const QString &appointmentName)
{
    return valueOrDefault(formatDate(sessionDate, QStringLiteral("dd/MM/yyyy")), QStringLiteral("-")) + QLatin1Char(' ')
        + appointmentName;
}

QCoro::Task<ProspectDetailsModel::Load> ProspectDetailsModel::load()
{
    QPointer<ProspectDetailsModel> self(this);
    if (!m_personId)
        co_return Load::skipped;
    const qint64 personId = *m_personId;
    // No link key in the installation leaves the link at "https://", not the whole record empty.
    try {
        auto person = kelvoEncrypt(personId);
        const QString encrypted = co_await person;
        if (!self)
            co_return Load::skipped;
        encryptedPersonId = encrypted;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The eDD link is off: ") + QString::fromUtf8(e.what());
    }
    try {
        SQLiteManager &db = SQLiteManager::instance();
        auto medical = db.getMedical(personId);
        auto medicalRows = co_await medical;
        auto contacts = db.getEmergencyContact(personId);
        auto contactRows = co_await contacts;
        auto upcoming = db.getProspectUpcomingAppointments(personId);
        auto upcomingRows = co_await upcoming;
        auto past = db.getProspectPastAppointments(personId);
        auto pastRows = co_await past;
        if (!self)
            co_return Load::skipped;
        medicalOutput = medicalRows;
        contactOutput = contactRows;
        upcomingAppointmentOutput = upcomingRows;
        pastAppointmentOutput = pastRows;
    } catch (const std::exception &e) {
        if (!self)
            co_return Load::skipped;
        qWarning().noquote() << QStringLiteral("Reading the prospect's record failed: ") + QString::fromUtf8(e.what());
        co_return Load::failed;
    }
    if (encryptedPersonId)
        eddUrl = FFDevEnvironmentValues::instance().kelvoRoot + QStringLiteral("/Site/Financial/eDD/Create.aspx?ids=")
            + *encryptedPersonId;
    medicalList = *medicalOutput;
    contactList = *contactOutput;
    upcomingAppointmentList = *upcomingAppointmentOutput;
    pastAppointmentList = *pastAppointmentOutput;
    co_return Load::loaded;
}

QCoro::Task<bool> ProspectDetailsModel::readRecord()
{
    QPointer<ProspectDetailsModel> self(this);
    const int read = ++m_reads;
    if (!m_personId)
        co_return false;
    try {
        auto reading = SQLiteManager::instance().qryProspectRecord(*m_personId);
        const QList<QryProspectRecordRow> rows = co_await reading;
        if (!self || read != m_reads)
            co_return false;
        record = rows.isEmpty() ? std::nullopt : std::optional<QryProspectRecordRow>(rows.constFirst());
        answered = true;
        emit recordChanged();
        auto interestReading = SQLiteManager::instance().getInterests(*m_personId);
        const QList<GetInterestsRow> interestRows = co_await interestReading;
        if (!self || read != m_reads)
            co_return false;
        interests = interestRows;
    } catch (const std::exception &e) {
        if (self)
            qWarning().noquote() << QStringLiteral("Reading the prospect's row failed: ") + QString::fromUtf8(e.what());
        co_return false;
    }
    emit recordChanged();
    co_return true;
}
