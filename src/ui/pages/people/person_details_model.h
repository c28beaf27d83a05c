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

// The lines of a person's record that need no widgets.
QString lessonText(const GetStudentLessonsRow &row);
QString gradeText(const GetStudentGradesRow &row);
QString licenceText(const GetLicencesRow &row);
QString dobText(const std::optional<QString> &dateOfBirth);

// A person's record: the person's row, the lists under it and the link to
// the record in Kelvo.
class PersonDetailsModel : public TesselModel
{
    Q_OBJECT
public:
    explicit PersonDetailsModel(std::optional<qint64> personId = std::nullopt,
        std::optional<qint64> clientId = std::nullopt, QObject *parent = nullptr);

    std::optional<qint64> personId() const { return m_personId; }
    std::optional<qint64> clientId() const { return m_clientId; }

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

    // The person's row as last read; absent for an unknown person.
    std::optional<GetStudentRow> student;
    // A read of the row has answered.
    bool answered = false;

    enum class Load { skipped, failed, loaded };
    // The link's ciphers (without a link key the link stays off), then the
    // lists; once read, the lists and the link are set. `skipped` without
    // both ids, `failed` when a list could not be read (printed).
    QCoro::Task<Load> load();
    // Reads the person's row; true when this read answered and no later one
    // overtook it. A failed read keeps what was there (printed).
    QCoro::Task<bool> readStudent();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    int m_reads = 0;
};
