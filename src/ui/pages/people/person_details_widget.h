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
class FFButtonWidget;
class QStackedLayout;
class RecordPanel;
class ShrinkLabel;
class SyncStatusBannerModel;
class SyncStatusBannerWidget;

class PersonDetailsModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;

    std::optional<QString> recordUrl;
    QList<GetMedicalRow> medicalList;
    QList<GetStudentPackagesRow> packageList;
    QList<GetStudentLessonsRow> lessonList;
    QList<GetStudentGradesRow> gradeList;
    QList<GetStudentTagsRow> tagList;
    QList<GetLicencesRow> licenceList;
    QList<GetEmergencyContactRow> contactList;
    std::optional<QString> encryptedPersonId;
    std::optional<QString> encryptedClientId;
    std::optional<QList<GetMedicalRow>> medicalOutput;
    std::optional<QList<GetStudentPackagesRow>> packageOutput;
    std::optional<QList<GetStudentLessonsRow>> lessonOutput;
    std::optional<QList<GetStudentGradesRow>> gradeOutput;
    std::optional<QList<GetStudentTagsRow>> tagOutput;
    std::optional<QList<GetLicencesRow>> licenceOutput;
    std::optional<QList<GetEmergencyContactRow>> contactOutput;
    SyncStatusBannerModel *syncStatusBannerModel = nullptr;
    EditableStudentPhotoModel *editableStudentPhotoModel = nullptr;
    ConsentGivenModel *consentGivenModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// The lines of a person's record that need no widgets.
QString lessonText(const GetStudentLessonsRow &row);
QString gradeText(const GetStudentGradesRow &row);
QString licenceText(const GetLicencesRow &row);
QString dobText(const std::optional<QString> &dateOfBirth);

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
    const std::optional<GetStudentRow> &student() const { return m_student; }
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

    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    TesselModelHandle<PersonDetailsModel> m_model;
    QStackedLayout *m_stack = nullptr;
    SyncStatusBannerWidget *m_banner = nullptr;
    ShrinkLabel *m_name = nullptr;
    EditableStudentPhotoWidget *m_photo = nullptr;
    ConsentGivenWidget *m_consent = nullptr;
    QList<RecordPanel *> m_panels;
    std::optional<GetStudentRow> m_student;
    bool m_answered = false;
    bool m_loaded = false;
    int m_reads = 0;
};
