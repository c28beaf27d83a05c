#pragma once

#include "ui/pages/people/person_details_model.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class ConsentGivenWidget;
class EditableStudentPhotoWidget;
class FFButtonWidget;
class QStackedLayout;
class RecordPanel;
class ShrinkLabel;
class SyncStatusBannerWidget;

// A person's record, read-only (route "PersonDetails", parameters
// "personId" and "clientId"). Object names: PersonDetailsSpinner,
// PersonDetailsContent, panels PanelMedical, PanelDetails, PanelPackages,
// PanelLessons, PanelGrades, PanelTags, PanelLicences, PanelContacts,
// buttons AddStudentNotes and OpenRecordInKelvo.
class PersonDetailsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PersonDetailsWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~PersonDetailsWidget() override;

    PersonDetailsModel *model() const { return m_model.get(); }
    bool loaded() const { return m_loaded; }
    bool showsRecord() const;
    const std::optional<GetStudentRow> &student() const { return m_model->student; }
    RecordPanel *panel(const QString &name) const;

signals:
    void loadFinished();
    void studentRead();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> readStudent();
    void rebuild();
    void showStudent();
    void fillLists();
    QCoro::Task<void> addStudentNotes();
    QCoro::Task<void> openRecord();

    TesselModelHandle<PersonDetailsModel> m_model;
    QStackedLayout *m_stack = nullptr;
    SyncStatusBannerWidget *m_banner = nullptr;
    ShrinkLabel *m_name = nullptr;
    EditableStudentPhotoWidget *m_photo = nullptr;
    ConsentGivenWidget *m_consent = nullptr;
    QList<RecordPanel *> m_panels;
    bool m_loaded = false;
};
