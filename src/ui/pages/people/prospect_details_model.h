#pragma once

#include "ui/pages/people/record_model.h"

// An appointment's line: its date as dd/MM/yyyy ("-" when unreadable), a blank, its name.
QString appointmentText(const QString &sessionDate, const QString &appointmentName);

// A prospect's record: the prospect's row and interests, the lists under
// them and the link that creates an eDD in Kelvo.
class ProspectDetailsModel : public RecordModel
{
    Q_OBJECT
public:
    explicit ProspectDetailsModel(std::optional<qint64> personId = std::nullopt,
        std::optional<qint64> clientId = std::nullopt, QObject *parent = nullptr);

    QString eddUrl = QStringLiteral("https://");
    QList<GetProspectUpcomingAppointmentsRow> upcomingAppointmentList;
    QList<GetProspectPastAppointmentsRow> pastAppointmentList;
    std::optional<QString> encryptedPersonId;
    std::optional<QList<GetProspectUpcomingAppointmentsRow>> upcomingAppointmentOutput;
    std::optional<QList<GetProspectPastAppointmentsRow>> pastAppointmentOutput;

    // The prospect's row as last read; absent for an unknown person.
    std::optional<QryProspectRecordRow> record;
    // Absent until the interests of the current read have answered.
    std::optional<QList<GetInterestsRow>> interests;

protected:
    std::optional<QList<qint64>> linkIds() const override;
    void setLinkCiphers(const QStringList &ciphers) override;
    QCoro::Task<void> readLists(qint64 personId) override;
    void listsRead() override;
    QCoro::Task<bool> readRow(qint64 personId, std::function<bool()> current) override;
};
