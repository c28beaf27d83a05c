/*
 * Holds the state behind the new-person form and the checks, record building and database reads it
 * needs. The database calls are awaited one at a time. After each await a QPointer guard ends the
 * call quietly if the model has been destroyed meanwhile. load fills the next person and contact
 * ids, the lookup school and a reference birth date. checkForSave reports the first failing check
 * as a SaveStop, and writeNewPerson turns saveRecord's NewPersonSave into a database write. The
 * list reads hand their results out through lookupRead or lookupFailed rather than returning them,
 * so the view places each list as it arrives.
 */
#include "ui/pages/people_new/create_new_person_model.h"

#include "api/contact_validation.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/queries/row_accessors.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/read_failure.h"

#include <QPointer>
#include <QRegularExpression>

namespace {
// Used for both DateOfBirth and DateAdded, so the two stored dates share one format.
constexpr const char *kDateOfBirthStorePattern = "yyyy/MM/dd";
}

// Every controller starts empty (nullopt). applyFirstDrawDefaults and the first lookup arrivals
// are what give some of them values.
void CreateNewPersonModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
    selectedClientIdController = new FormFieldController<qint64>(std::nullopt, this);
    drpGenderValueController = new FormFieldController<qint64>(std::nullopt, this);
    drpPersonTypeValueController = new FormFieldController<qint64>(std::nullopt, this);
    drpSourceValueController = new FormFieldController<qint64>(std::nullopt, this);
    drpStageValueController = new FormFieldController<qint64>(std::nullopt, this);
    drpMedicalConditionsValueController = new FormListFieldController<qint64>(this);
    relationShipSelectValueController = new FormFieldController<QString>(std::nullopt, this);
}

void CreateNewPersonModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

// Only the empty string fails: a text of spaces passes, because NewPersonTexts are never trimmed.
std::optional<QString> CreateNewPersonModel::nameValidator(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Field is required");
    return std::nullopt;
}

bool CreateNewPersonModel::mobileCharactersAllowed(const QString &text)
{
    // Anchored at both ends with \A and \z, so the whole text must consist of digits, spaces or +
    // - ( ) # * , characters. An empty text matches, so clearing the field is always allowed.
    static const QRegularExpression allowed(QStringLiteral(R"(\A[0-9+\-\s()#*,]*\z)"));
    return allowed.match(text).hasMatch();
}

QString CreateNewPersonModel::emergencyMobileMessage(const QString &text)
{
    // The same UK pattern as the person's own mobile.
    if (text.isEmpty() || isValidMobile(text))
        return QString();
    return QStringLiteral("Invalid emergency mobile");
}

QList<qint64> CreateNewPersonModel::personTypeIds()
{
    // Pairs by index with personTypeLabels. 16 is second and matches kProspectRole, so "Prospect"
    // is the entry that shows the prospect fields.
    return { 14, 16, 12, 11 };
}

QStringList CreateNewPersonModel::personTypeLabels()
{
    return { QStringLiteral("Student"), QStringLiteral("Prospect"), QStringLiteral("Instructor"),
        QStringLiteral("Staff") };
}

QStringList CreateNewPersonModel::relationshipValues()
{
    // kNoRelationship is last; relationshipLabels depends on that position to relabel it.
    return { QStringLiteral("Parent/Guardian"), QStringLiteral("Sibling"), QStringLiteral("Other Relative"),
        QStringLiteral("Friend"), QStringLiteral("Other"), kNoRelationship };
}

QStringList CreateNewPersonModel::relationshipLabels()
{
    QStringList labels = relationshipValues();
    // Only the label changes. The stored value of the placeholder stays kNoRelationship, which
    // checkForSave counts as "no relationship given".
    labels.last() = QStringLiteral("Please Select Relationship");
    return labels;
}

void CreateNewPersonModel::applyFirstDrawDefaults()
{
    // Tests for presence, not truth: a value the user already set to true or false is kept.
    if (!emailOptInCheckboxValue)
        emailOptInCheckboxValue = false;
    if (!mobileOptInCheckboxValue)
        mobileOptInCheckboxValue = false;
    if (!mediaConsentCheckboxValue)
        mediaConsentCheckboxValue = false;
    // A new person is a Prospect unless the view has already chosen another type.
    if (!drpPersonTypeValueController->value())
        drpPersonTypeValueController->setValue(kProspectRole);
    if (!relationShipSelectValueController->value())
        relationShipSelectValueController->setValue(kNoRelationship);
}

QCoro::Task<void> CreateNewPersonModel::load(qint64 currentClientId)
{
    QPointer<CreateNewPersonModel> self(this);
    // Clears messages left by an earlier visit so the reopened form starts without errors.
    FFAppState::instance().emailError.clear();
    FFAppState::instance().mobileError.clear();
    auto personIds = SQLiteManager::instance().nextPersonId();
    QList<NextPersonIdRow> personRows = co_await personIds;
    if (!self)
        co_return;
    nextPersonIdRows = personRows;
    auto contactIds = SQLiteManager::instance().nextContactId();
    QList<NextContactIdRow> contactRows = co_await contactIds;
    if (!self)
        co_return;
    nextContactIdRows = contactRows;
    // QList::value(0) yields a default-constructed row when the query returned nothing, so an
    // empty result does not index past the end.
    newPersonId = personRows.value(0).nextPersonId();
    newContactId = contactRows.value(0).nextId();
    lookupClientId = currentClientId;
    birthDate = Clock::instance().nowLocal();
    // Kept so dateOfBirthToStore can tell an untouched birth date from a picked one.
    m_loadedBirthDate = birthDate;
}

QString CreateNewPersonModel::applyPickedDate(const std::optional<QDate> &picked)
{
    // A dismissed picker keeps the earlier pick, re-read from birthDate. With no earlier pick it
    // leaves pickedBirthDate empty, which clears birthDate and the field text. Example: picking 5
    // March 2010 sets birthDate to 2010-03-05 00:00 and returns "05/03/2010".
    if (picked)
        pickedBirthDate = *picked;
    else if (pickedBirthDate && birthDate)
        pickedBirthDate = birthDate->date();
    birthDate = pickedBirthDate ? std::optional<QDateTime>(pickedBirthDate->startOfDay()) : std::nullopt;
    return pickedBirthDate ? pickedBirthDate->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<QString> CreateNewPersonModel::dateOfBirthToStore() const
{
    const QString pattern = QString::fromLatin1(kDateOfBirthStorePattern);
    const QString d = birthDate ? birthDate->date().toString(pattern) : QString();
    const QString today = Clock::instance().nowLocal().date().toString(pattern);
    // Returns nullopt both when the date is still the one load set and when it falls on today. A
    // cleared date gives d = "", which differs from today and from the loaded value, so "" is
    // returned. A picked date is midnight and so differs from the loaded "now". For example,
    // 2010-03-05 gives "2010/03/05".
    if (birthDate == m_loadedBirthDate || d == today)
        return std::nullopt;
    return d;
}

bool CreateNewPersonModel::isProspect() const
{
    return drpPersonTypeValueController->value() == kProspectRole;
}

QCoro::Task<CreateNewPersonModel::SaveStop> CreateNewPersonModel::checkForSave(NewPersonTexts texts)
{
    QPointer<CreateNewPersonModel> self(this);
    FFAppState &state = FFAppState::instance();
    state.emailError.clear();
    state.mobileError.clear();
    // Computed before the await so all three contact messages are current together when the view
    // refreshes.
    emergencyMobileError = emergencyMobileMessage(texts.contactMobile);
    co_await validateEmailOrMobile(texts.email, texts.mobile);
    if (!self)
        co_return SaveStop::Gone;
    // The form's validation: the names' messages show with any other message.
    firstNameError = nameValidator(texts.firstName);
    lastNameError = nameValidator(texts.lastName);
    // Order of precedence: field messages, then missing names, then prospect lists, then emergency
    // contact. Only the first failing group is reported.
    if (!state.emailError.isEmpty() || !state.mobileError.isEmpty() || !emergencyMobileError.isEmpty())
        co_return SaveStop::FieldMessages;
    if (firstNameError || lastNameError)
        co_return SaveStop::MissingName;
    if (isProspect() && (!drpSourceValueController->value() || !drpStageValueController->value()))
        co_return SaveStop::ProspectIncomplete;
    // A relationship never chosen counts the same as the "none" placeholder.
    const QString relation = relationShipSelectValueController->value().value_or(kNoRelationship);
    // The emergency contact is all or nothing. Example: name and mobile filled with no
    // relationship gives 2, which stops the save; 0 or 3 passes.
    const int given
        = int(!texts.contactName.isEmpty()) + int(!texts.contactMobile.isEmpty()) + int(relation != kNoRelationship);
    if (given != 0 && given != 3)
        co_return SaveStop::EmergencyContactIncomplete;
    co_return SaveStop::None;
}

NewPersonSave CreateNewPersonModel::saveRecord(const NewPersonTexts &texts) const
{
    NewPersonSave s;
    s.dateAdded = Clock::instance().nowLocal().date().toString(QString::fromLatin1(kDateOfBirthStorePattern));
    s.dateOfBirth = dateOfBirthToStore();
    s.email = texts.email;
    // Booleans are stored as 1 or 0. An unset checkbox counts as 0.
    s.emailOptIn = emailOptInCheckboxValue.value_or(false) ? 1 : 0;
    s.firstName = texts.firstName;
    s.genderId = drpGenderValueController->value().value_or(0);
    s.personId = newPersonId;
    s.phone = texts.mobile;
    s.phoneOptIn = mobileOptInCheckboxValue.value_or(false) ? 1 : 0;
    s.photoConsent = mediaConsentCheckboxValue.value_or(false) ? 1 : 0;
    // Source and stage stay optional here, so a non-prospect can be saved without them.
    s.roleId = drpPersonTypeValueController->value().value_or(kProspectRole);
    s.sourceId = drpSourceValueController->value();
    s.surname = texts.lastName;
    s.clientId = selectedClientIdController->value().value_or(0);
    s.stageId = drpStageValueController->value();
    // checkForSave has already made name, mobile and relationship all-or-nothing, so a non-empty
    // name means the whole contact is present.
    if (!texts.contactName.isEmpty()) {
        NewPersonSave::Contact c;
        c.contactName = texts.contactName;
        c.emergencyContactId = newContactId;
        c.phone = texts.contactMobile;
        c.relation = relationShipSelectValueController->value();
        s.emergencyContact = c;
    }
    const QList<qint64> conditions = drpMedicalConditionsValueController->value().value_or(QList<qint64>());
    // Only the entries after medicalConditionIndex are written. Example: three selected conditions
    // with the index at 2 write just the third. When the index is at or past the size, none are
    // written.
    if (conditions.size() > medicalConditionIndex)
        s.medicalConditionIds = conditions.mid(medicalConditionIndex);
    return s;
}

QCoro::Task<void> CreateNewPersonModel::writeNewPerson(NewPersonTexts texts)
{
    QPointer<CreateNewPersonModel> self(this);
    const NewPersonSave record = saveRecord(texts);
    // Counted before the write, so the index advances by what this record carried.
    const qsizetype conditions = record.medicalConditionIds.size();
    auto saved = SQLiteManager::instance().saveNewPerson(record);
    // If saveNewPerson throws, the exception leaves the coroutine here and the index is not
    // advanced.
    co_await saved;
    // Only a committed save moves the index on: a refused one wrote nothing.
    if (self)
        medicalConditionIndex += int(conditions);
}

QCoro::Task<void> CreateNewPersonModel::readSchoolsAndGenders(std::optional<qint64> currentClientId)
{
    QPointer<CreateNewPersonModel> self(this);
    try {
        auto read = SQLiteManager::instance().getClients(0);
        const QList<GetClientsRow> rows = co_await read;
        if (!self)
            co_return;
        LookupOptions schools;
        for (const GetClientsRow &r : rows) {
            // requireInt reads the id by column name, while the name uses its accessor.
            schools.ids << requireInt(r, QStringLiteral("ClientId"));
            schools.names << r.clientName();
        }
        // std::exchange returns the old flag, so the preselection happens only on the first
        // successful schools read. A later read keeps the user's choice.
        if (!std::exchange(m_schoolsArrived, true) && currentClientId)
            selectedClientIdController->setValue(*currentClientId);
        emit lookupRead(Lookup::School, schools);
    } catch (const std::exception &e) {
        // An empty list would look like one with nothing to choose.
        const QString text = noteReadFailure(QStringLiteral("schools"), e);
        if (self)
            emit lookupFailed(text);
    }
    // A failed schools read still goes on to read the genders; only a destroyed model stops it.
    if (!self)
        co_return;
    try {
        auto read = SQLiteManager::instance().getGenders();
        const QList<GetGendersRow> rows = co_await read;
        if (!self)
            co_return;
        LookupOptions genders;
        for (const GetGendersRow &r : rows) {
            genders.ids << r.genderId();
            genders.names << r.genderName();
        }
        // As with schools, the default gender is applied only when the genders first arrive.
        if (!std::exchange(m_gendersArrived, true))
            drpGenderValueController->setValue(3);
        emit lookupRead(Lookup::Gender, genders);
    } catch (const std::exception &e) {
        // An empty list would look like one with nothing to choose.
        const QString text = noteReadFailure(QStringLiteral("genders"), e);
        if (self)
            emit lookupFailed(text);
    }
}

QCoro::Task<bool> CreateNewPersonModel::readLookups()
{
    QPointer<CreateNewPersonModel> self(this);
    // Each call takes a new generation number. current() is true only while no later call has
    // started.
    const int generation = ++m_lookupRead;
    // Captured once, so all three reads of this call use the same school even if lookupClientId
    // changes mid-way.
    const qint64 school = lookupClientId;
    // A later school's read replaces the lists; an earlier one arriving late is dropped.
    const auto current = [&] { return self && generation == m_lookupRead; };
    try {
        auto sources = SQLiteManager::instance().getProspectSource(school);
        const QList<GetProspectSourceRow> rows = co_await sources;
        if (current()) {
            LookupOptions options;
            for (const GetProspectSourceRow &r : rows) {
                options.ids << r.sourceId();
                options.names << r.sourceName();
            }
            emit lookupRead(Lookup::ProspectSource, options);
        }
    } catch (const std::exception &e) {
        // An empty list would look like one with nothing to choose.
        const QString text = noteReadFailure(QStringLiteral("prospect sources"), e);
        if (current())
            emit lookupFailed(text);
    }
    // A superseded call stops before issuing further reads.
    if (!current())
        co_return false;
    try {
        auto stages = SQLiteManager::instance().getProspectStage(school);
        const QList<GetProspectStageRow> rows = co_await stages;
        if (current()) {
            LookupOptions options;
            for (const GetProspectStageRow &r : rows) {
                options.ids << r.stageId();
                options.names << r.stageName();
            }
            emit lookupRead(Lookup::ProspectStage, options);
        }
    } catch (const std::exception &e) {
        // An empty list would look like one with nothing to choose.
        const QString text = noteReadFailure(QStringLiteral("prospect stages"), e);
        if (current())
            emit lookupFailed(text);
    }
    if (!current())
        co_return false;
    try {
        auto medical = SQLiteManager::instance().getMedicalConditions(school);
        const QList<GetMedicalConditionsRow> rows = co_await medical;
        if (current()) {
            LookupOptions options;
            for (const GetMedicalConditionsRow &r : rows) {
                options.ids << r.medicalConditionId();
                options.names << r.description();
            }
            emit lookupRead(Lookup::MedicalConditions, options);
        }
    } catch (const std::exception &e) {
        // An empty list would look like one with nothing to choose.
        const QString text = noteReadFailure(QStringLiteral("medical conditions"), e);
        if (current())
            emit lookupFailed(text);
    }
    // Tells the caller whether its results are the ones now on screen.
    co_return current();
}
