#pragma once

#include "ui/pages/people/record_model.h"

// The lines of a person's record that need no widgets.
QString lessonText(const GetStudentLessonsRow &row);
QString gradeText(const GetStudentGradesRow &row);
QString licenceText(const GetLicencesRow &row);
QString dobText(const std::optional<QString> &dateOfBirth);

// A person's record: the person's row, the lists under it and the link to
// the record in Kelvo (both ids needed).
class PersonDetailsModel : public RecordModel
{
    Q_OBJECT
public:
    explicit PersonDetailsModel(std::optional<qint64> personId = std::nullopt,
        std::optional<qint64> clientId = std::nullopt, QObject *parent = nullptr);

    std::optional<QString> recordUrl;
    QList<GetStudentPackagesRow> packageList;
    QList<GetStudentLessonsRow> lessonList;
    QList<GetStudentGradesRow> gradeList;
    QList<GetStudentTagsRow> tagList;
    QList<GetLicencesRow> licenceList;
    std::optional<QString> encryptedPersonId;
    std::optional<QString> encryptedClientId;
    std::optional<QList<GetStudentPackagesRow>> packageOutput;
    std::optional<QList<GetStudentLessonsRow>> lessonOutput;
    std::optional<QList<GetStudentGradesRow>> gradeOutput;
    std::optional<QList<GetStudentTagsRow>> tagOutput;
    std::optional<QList<GetLicencesRow>> licenceOutput;

    // The person's row as last read; absent for an unknown person.
    std::optional<GetStudentRow> student;

protected:
    std::optional<QList<qint64>> linkIds() const override;
    void setLinkCiphers(const QStringList &ciphers) override;
    QCoro::Task<void> readLists(qint64 personId) override;
    void listsRead() override;
    QCoro::Task<bool> readRow(qint64 personId, std::function<bool()> current) override;
};
