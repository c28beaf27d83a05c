#pragma once

#include "ui/pages/people/person_details_model.h"
#include "ui/pages/people/record_screen.h"

#include <QCoroTask>
#include <QVariantMap>
#include <optional>

// A person's record, read-only (route "PersonDetails", parameters
// "personId" and "clientId"). Object names: PersonDetailsSpinner,
// PersonDetailsContent, panels PanelMedical, PanelDetails, PanelPackages,
// PanelLessons, PanelGrades, PanelTags, PanelLicences, PanelContacts,
// buttons AddStudentNotes and OpenRecordInKelvo.
class PersonDetailsWidget : public RecordScreen
{
    Q_OBJECT

public:
    explicit PersonDetailsWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~PersonDetailsWidget() override;

    PersonDetailsModel *model() const { return static_cast<PersonDetailsModel *>(recordModel()); }
    const std::optional<GetStudentRow> &student() const { return model()->student; }

protected:
    void fillLists() override;
    void showRecord() override;

private:
    QCoro::Task<void> addStudentNotes();
    QCoro::Task<void> openRecord();
};
