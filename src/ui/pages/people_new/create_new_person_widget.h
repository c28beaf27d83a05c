#pragma once

#include "ui/pages/people_new/create_new_person_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class FFButtonWidget;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QValidator;
class QVBoxLayout;

// The new-person form (route "CreateNewPerson"). Object names: School,
// FirstName, LastName, FirstNameError, LastNameError, DateOfBirth,
// DateOfBirthTap, Gender, Email, EmailError, EmailOptIn, Mobile, MobileError,
// MobileOptIn, PersonType, ProspectSource, ProspectStage, MedicalConditions,
// MediaConsent, EmergencyContactName, EmergencyMobile, EmergencyMobileError,
// Relationship, Save, Cancel; each list's spinner is its name + "Loading".
class CreateNewPersonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CreateNewPersonWidget(std::optional<qint64> currentClientId, QWidget *parent = nullptr);
    ~CreateNewPersonWidget() override;

    static QWidget *build(const QVariantMap &params);

    CreateNewPersonModel *model() const { return m_model.get(); }
    bool loaded() const { return m_loaded; }
    // The texts of the fields as shown.
    NewPersonTexts texts() const;
    // What a tap on the date-of-birth field does.
    QCoro::Task<void> pickBirthDate();
    // " Save " and "Cancel".
    QCoro::Task<void> save();
    void cancel();

signals:
    void loadFinished();
    void listsArrived();
    void saveFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One drop-down's place: a spinner until its list first arrives.
    // A list's place: its spinner until the list arrives; both belong to the holder.
    struct ListSlot
    {
        QString name;
        QWidget *holder = nullptr;
        QWidget *spinner = nullptr;
        QPointer<QWidget> list;
    };

    // The form's fields laid out, and its lists placed as they arrive
    // (create_new_person_form.cpp).
    QVBoxLayout *buildPage();
    void addNameFields(QVBoxLayout *form);
    void addDateOfBirth(QVBoxLayout *form);
    void addContactFields(QVBoxLayout *form);
    void addPersonType(QVBoxLayout *form);
    void addProspectFields(QVBoxLayout *form);
    void addEmergencyContact(QVBoxLayout *form);
    void addButtons(QVBoxLayout *form);
    void addListSlot(ListSlot &slot, const QString &name, QLayout *into);
    QCoro::Task<void> runLoad();
    QCoro::Task<void> readLookups();
    void placeLookup(CreateNewPersonModel::Lookup which, const LookupOptions &options);
    QCoro::Task<void> showMissingFields(QString text);
    void refresh();
    // The opt-in check box of the model's value `name`.
    QCheckBox *optInRow(QVBoxLayout *column, const QString &name, QWidget *field, QLabel **indicator);
    void placeList(ListSlot &slot, QWidget *dropDown);

    TesselModelHandle<CreateNewPersonModel> m_model;
    std::optional<qint64> m_currentClientId;
    bool m_opened = false;
    bool m_loaded = false;
    bool m_saving = false;

    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLabel *m_firstNameError = nullptr;
    QLabel *m_lastNameError = nullptr;
    QLineEdit *m_dateOfBirth = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    QCheckBox *m_emailOptIn = nullptr;
    QLabel *m_emailConsent = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLabel *m_mobileError = nullptr;
    QCheckBox *m_mobileOptIn = nullptr;
    QLabel *m_mobileConsent = nullptr;
    QWidget *m_prospectItems = nullptr;
    QCheckBox *m_mediaConsent = nullptr;
    QLabel *m_mediaConsentIndicator = nullptr;
    QLineEdit *m_contactName = nullptr;
    QLineEdit *m_contactMobile = nullptr;
    QLabel *m_contactMobileError = nullptr;
    FFButtonWidget *m_saveButton = nullptr;
    QValidator *m_mobileCharacters = nullptr;
    ListSlot m_schools;
    ListSlot m_genders;
    ListSlot m_sources;
    ListSlot m_stages;
    ListSlot m_medical;
};
