#pragma once

#include "ui/pages/people/prospect_details_model.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class ConsentGivenWidget;
class EditableStudentPhotoWidget;
class QStackedLayout;
class RecordPanel;
class ShrinkLabel;
class SyncStatusBannerWidget;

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
    bool interestsRead() const { return m_model->interests.has_value(); }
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

    TesselModelHandle<ProspectDetailsModel> m_model;
    QStackedLayout *m_stack = nullptr;
    SyncStatusBannerWidget *m_banner = nullptr;
    ShrinkLabel *m_name = nullptr;
    EditableStudentPhotoWidget *m_photo = nullptr;
    ConsentGivenWidget *m_consent = nullptr;
    QList<RecordPanel *> m_panels;
    bool m_loaded = false;
};
