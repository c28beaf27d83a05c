#pragma once

#include "db/rows/people_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class ConsentGivenModel;
class EditableStudentPhotoModel;
class SyncStatusBannerModel;

// An appointment's line: its date as dd/MM/yyyy ("-" when unreadable), a blank, its name.
QString appointmentText(const QString &sessionDate, const QString &appointmentName);

// A prospect's record: the prospect's row and interests, the lists under
// them and the link that creates an eDD in Kelvo.
class ProspectDetailsModel : public TesselModel
{
    Q_OBJECT
public:
    explicit ProspectDetailsModel(std::optional<qint64> personId = std::nullopt,
        std::optional<qint64> clientId = std::nullopt, QObject *parent = nullptr);

    std::optional<qint64> personId() const { return m_personId; }
    std::optional<qint64> clientId() const { return m_clientId; }

    QString eddUrl = QStringLiteral("https://");
    QList<GetMedicalRow> medicalList;
    QList<GetEmergencyContactRow> contactList;
    QList<GetProspectUpcomingAppointmentsRow> upcomingAppointmentList;
    QList<GetProspectPastAppointmentsRow> pastAppointmentList;
    std::optional<QString> encryptedPersonId;
    std::optional<QList<GetMedicalRow>> medicalOutput;
    std::optional<QList<GetEmergencyContactRow>> contactOutput;
    std::optional<QList<GetProspectUpcomingAppointmentsRow>> upcomingAppointmentOutput;
    std::optional<QList<GetProspectPastAppointmentsRow>> pastAppointmentOutput;
    SyncStatusBannerModel *syncStatusBannerModel = nullptr;
    EditableStudentPhotoModel *editableStudentPhotoModel = nullptr;
    ConsentGivenModel *consentGivenModel = nullptr;

    // The prospect's row as last read; absent for an unknown person.
    std::optional<QryProspectRecordRow> record;
    // Absent until the interests of the current read have answered.
    std::optional<QList<GetInterestsRow>> interests;
    // A read of the row has answered.
    bool answered = false;

    enum class Load { skipped, failed, loaded };
    // The link's cipher (without a link key the link stays "https://"), then
    // the lists; once read, the lists and the link are set. `skipped` without
    // a person id, `failed` when a list could not be read (printed).
    QCoro::Task<Load> load();
    // Reads the prospect's row, then the interests; recordChanged follows
    // each. True when both answered and no later read overtook this one. A
    // failed read keeps what was there (printed).
    QCoro::Task<bool> readRecord();

signals:
    void recordChanged();

protected:
    void initState(QObject *view) override;

private:
    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    int m_reads = 0;
};
