#pragma once

#include "db/queries/local_writes.h"
#include "db/rows/checkin_rows.h"
#include "db/rows/people_rows.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class IconBarModel;

// The texts of the form's fields, exactly as shown (never trimmed).
struct NewPersonTexts
{
    QString firstName;
    QString lastName;
    QString email;
    QString mobile;
    QString contactName;
    QString contactMobile;
};

// The entries of one of the form's lists, in order.
struct LookupOptions
{
    QList<qint64> ids;
    QStringList names;
};

// State and actions of the new-person form.
class CreateNewPersonModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // The lists the form reads from the database.
    enum class Lookup { School, Gender, ProspectSource, ProspectStage, MedicalConditions };

    // Where Save stopped, or None when every check passed.
    // Gone: the form went during the check; nothing is saved.
    enum class SaveStop { None, FieldMessages, MissingName, ProspectIncomplete, EmergencyContactIncomplete, Gone };

    static constexpr qint64 kProspectRole = 16;
    static inline const QString kNoRelationship = QStringLiteral("none");

    qint64 newPersonId = -1;
    qint64 newContactId = -1;
    qint64 lookupClientId = 0;
    int medicalConditionIndex = 0;
    std::optional<QDateTime> birthDate;
    QString emergencyMobileError;
    std::optional<QList<NextPersonIdRow>> nextPersonIdRows;
    std::optional<QList<NextContactIdRow>> nextContactIdRows;
    IconBarModel *iconBarModel = nullptr;

    FormFieldController<qint64> *selectedClientIdController = nullptr;
    std::optional<QDate> pickedBirthDate;
    FormFieldController<qint64> *drpGenderValueController = nullptr;
    std::optional<bool> emailOptInCheckboxValue;
    std::optional<bool> mobileOptInCheckboxValue;
    FormFieldController<qint64> *drpPersonTypeValueController = nullptr;
    FormFieldController<qint64> *drpSourceValueController = nullptr;
    FormFieldController<qint64> *drpStageValueController = nullptr;
    FormListFieldController<qint64> *drpMedicalConditionsValueController = nullptr;
    std::optional<bool> mediaConsentCheckboxValue;
    FormFieldController<QString> *relationShipSelectValueController = nullptr;

    // The messages under the two name fields after the form's validation.
    std::optional<QString> firstNameError;
    std::optional<QString> lastNameError;

    // How long the success sheet stays before the form is left.
    double successSeconds = 2.0;

    // The name fields' validator: "Field is required" for an empty text.
    static std::optional<QString> nameValidator(const QString &text);
    // The character filter of the two mobile fields.
    static bool mobileCharactersAllowed(const QString &text);
    // "Invalid emergency mobile" unless the text is empty or a UK mobile number.
    static QString emergencyMobileMessage(const QString &text);
    // The person types in screen order: id and label.
    static QList<qint64> personTypeIds();
    static QStringList personTypeLabels();
    // The relationships in screen order: value and label.
    static QStringList relationshipValues();
    static QStringList relationshipLabels();

    // Fills the values still absent when the form is first drawn.
    void applyFirstDrawDefaults();

    // The opening's load: empties the messages, takes the next local ids and
    // the lookup school, and sets the birth date to now.
    QCoro::Task<void> load(qint64 currentClientId);

    // The picker's answer (none when dismissed); answers the field's new text.
    QString applyPickedDate(const std::optional<QDate> &picked);
    // DateOfBirth as stored: none, "" or "yyyy/MM/dd" (the write turns "/" into "-").
    std::optional<QString> dateOfBirthToStore() const;

    // Steps 1 to 7 of Save up to the dialogs: sets the messages, validates the
    // names and answers the first check that failed.
    QCoro::Task<SaveStop> checkForSave(NewPersonTexts texts);
    // The rows Save writes, from the form as it stands.
    NewPersonSave saveRecord(const NewPersonTexts &texts) const;
    // Writes the new person in one transaction; throws when the database refuses.
    QCoro::Task<void> writeNewPerson(NewPersonTexts texts);

    bool isProspect() const;

    // The schools, then the genders, each handed to lookupRead as it
    // arrives. The first schools preselect `currentClientId`, the first
    // genders gender 3. A failed read is printed and leaves its list waiting.
    QCoro::Task<void> readSchoolsAndGenders(std::optional<qint64> currentClientId);
    // The sources, stages and medical conditions of lookupClientId, each
    // handed to lookupRead as it arrives. A later call replaces the lists;
    // an earlier call's answer arriving late is dropped. True when this call
    // is still the latest at its end.
    QCoro::Task<bool> readLookups();

signals:
    void lookupRead(CreateNewPersonModel::Lookup which, const LookupOptions &options);
    // A list could not be read; `text` says which.
    void lookupFailed(const QString &text);

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    // The birth date the load gave: Save stores no date while it is unchanged.
    std::optional<QDateTime> m_loadedBirthDate;
    bool m_schoolsArrived = false;
    bool m_gendersArrived = false;
    int m_lookupRead = 0;
};
