#pragma once

#include "db/rows/people_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class ConsentGivenModel;
class ConsentGivenWidget;
class EditableStudentPhotoModel;
class EditableStudentPhotoWidget;
class QStackedLayout;
class RecordPanel;
class ShrinkLabel;
class SyncStatusBannerModel;
class SyncStatusBannerWidget;

class ProspectDetailsModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;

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

protected:
    void initState(QObject *view) override;
};

// An appointment's line: its date as dd/MM/yyyy ("-" when unreadable), a blank, its name.
QString appointmentText(const QString &sessionDate, const QString &appointmentName);

// A prospect's record, read-only (route "ProspectDetails", parameters
// "personId" and "clientId"). Object names: ProspectDetailsSpinner,
// ProspectDetailsContent, panels PanelMedical, PanelInsights,
// PanelContactDetails, PanelContacts, PanelAppointments, button CreateEdd.
class ProspectDetailsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProspectDetailsWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~ProspectDetailsWidget() override;

    ProspectDetailsModel *model() const { return m_model.get(); }
    bool loaded() const { return m_loaded; }
    bool showsRecord() const;
    bool interestsRead() const { return m_interests.has_value(); }
    RecordPanel *panel(const QString &name) const;

signals:
    void loadFinished();
    void recordRead();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> readRecord();
    void rebuild();
    void showRecord();
    void fillLists();

    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    TesselModelHandle<ProspectDetailsModel> m_model;
    QStackedLayout *m_stack = nullptr;
    SyncStatusBannerWidget *m_banner = nullptr;
    ShrinkLabel *m_name = nullptr;
    EditableStudentPhotoWidget *m_photo = nullptr;
    ConsentGivenWidget *m_consent = nullptr;
    QList<RecordPanel *> m_panels;
    std::optional<QryProspectRecordRow> m_record;
    std::optional<QList<GetInterestsRow>> m_interests;
    bool m_answered = false;
    bool m_loaded = false;
    int m_reads = 0;
};
