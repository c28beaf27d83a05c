/*
 * Builds the new-person form on top of CreateNewPersonModel and runs its asynchronous steps. The
 * constructor lays out the fields and connects the model's list signals and the app state's
 * changed signal to refresh. The first show starts runLoad, which loads the ids, then the schools
 * and genders, then the school's lookups. save asks the model to check the entered texts, shows a
 * dialog for the incomplete-prospect and incomplete-contact cases, writes the record, shows a
 * timed success sheet and leaves the page. Every coroutine keeps a QPointer to itself and checks
 * it after each await, because the widget can be destroyed while one is suspended.
 */
#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/tessel/await_dialog.h"
#include "ui/ui_logging.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "db/database_error.h"
#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/read_failure.h"
#include "ui/components/snack_bar.h"
#include "ui/pages/people_new/new_person_fields.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <exception>

using namespace NewPersonFields;

CreateNewPersonWidget::CreateNewPersonWidget(std::optional<qint64> currentClientId, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<CreateNewPersonModel>(this))
    , m_currentClientId(currentClientId)
{
    setObjectName(QStringLiteral("CreateNewPerson"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    // Runs before the fields are built and before the first refresh, so the checkboxes and person
    // type start from their defaults.
    m_model->applyFirstDrawDefaults();
    connect(m_model.get(), &CreateNewPersonModel::lookupRead, this, &CreateNewPersonWidget::placeLookup);
    connect(m_model.get(), &CreateNewPersonModel::lookupFailed, this,
        [this](const QString &text) { showSnackBar(this, text); });

    QVBoxLayout *form = buildPage();
    // 1. School.
    form->addWidget(labelRow(this, QStringLiteral("School"), false));
    // School, gender and medical lists show a spinner in their slot until placeLookup puts the
    // list in place.
    addListSlot(m_schools, QStringLiteral("School"), form);
    addNameFields(form);
    addDateOfBirth(form);
    // 4. Gender.
    form->addWidget(labelRow(this, QStringLiteral("Gender"), false));
    addListSlot(m_genders, QStringLiteral("Gender"), form);
    addContactFields(form);
    addPersonType(form);
    addProspectFields(form);
    // 10. Medical conditions.
    form->addWidget(labelRow(this, QStringLiteral("Medical Conditions"), false));
    addListSlot(m_medical, QStringLiteral("MedicalConditions"), form);
    // 11. Photo/video consent.
    form->addWidget(labelRow(this, QStringLiteral("Photo/Video Consent"), false));
    m_mediaConsent = optInRow(form, QStringLiteral("MediaConsent"), nullptr, &m_mediaConsentIndicator);
    addEmergencyContact(form);
    addButtons(form);
    form->addStretch(1);

    QPointer<CreateNewPersonWidget> self(this);
    // The email and mobile messages live in FFAppState, so any change there redraws the messages.
    connect(&FFAppState::instance(), &FFAppState::changed, this, [self] {
        if (self)
            self->refresh();
    });
    refresh();
}

CreateNewPersonWidget::~CreateNewPersonWidget() = default;

QWidget *CreateNewPersonWidget::build(const QVariantMap &params)
{
    // A missing or non-integer currentClientId gives an absent id; runLoad then passes 0 to load.
    return new CreateNewPersonWidget(optionalInt(params.value(QStringLiteral("currentClientId"))));
}

NewPersonTexts CreateNewPersonWidget::texts() const
{
    NewPersonTexts t;
    t.firstName = m_firstName->text();
    t.lastName = m_lastName->text();
    t.email = m_email->text();
    t.mobile = m_mobile->text();
    t.contactName = m_contactName->text();
    t.contactMobile = m_contactMobile->text();
    return t;
}

void CreateNewPersonWidget::refresh()
{
    CreateNewPersonModel *m = m_model.get();
    const FFAppState &state = FFAppState::instance();
    // Only the contact-field messages also restyle the field border; the name messages leave the
    // border alone.
    const auto showMessage = [this](QLineEdit *field, QLabel *label, const QString &message, bool marksBorder) {
        label->setText(message);
        label->setVisible(!message.isEmpty());
        if (marksBorder)
            styleField(this, field, message);
    };
    showMessage(m_email, m_emailError, state.emailError, true);
    showMessage(m_mobile, m_mobileError, state.mobileError, true);
    showMessage(m_contactMobile, m_contactMobileError, m->emergencyMobileError, true);
    showMessage(m_firstName, m_firstNameError, m->firstNameError.value_or(QString()), false);
    showMessage(m_lastName, m_lastNameError, m->lastNameError.value_or(QString()), false);
    // The source and stage fields are shown only while the person type is Prospect.
    m_prospectItems->setVisible(m->isProspect());
    showConsent(m_emailConsent, m->emailOptInCheckboxValue.value_or(false));
    showConsent(m_mobileConsent, m->mobileOptInCheckboxValue.value_or(false));
    showConsent(m_mediaConsentIndicator, m->mediaConsentCheckboxValue.value_or(false));
    update();
}

void CreateNewPersonWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the widget again after hiding it does not reload; m_opened limits the load to the
    // first show.
    if (m_opened)
        return;
    m_opened = true;
    fireAndForget(runLoad(), QStringLiteral("CreateNewPerson load"));
}

QCoro::Task<void> CreateNewPersonWidget::runLoad()
{
    QPointer<CreateNewPersonWidget> self(this);
    // Starts the contact fields empty so stale text cannot meet the cleared messages.
    m_email->clear();
    m_mobile->clear();
    m_contactMobile->clear();
    refresh();
    try {
        auto loading = m_model->load(m_currentClientId.value_or(0));
        co_await loading;
    } catch (const std::exception &e) {
        // A form that cannot number a new person says so, rather than wait for ever.
        if (self)
            showSnackBar(this, noteReadFailure(QStringLiteral("data for a new person"), e));
        // Without ids no save is possible, so the lists are not read and loadFinished is never
        // emitted.
        co_return;
    }
    if (!self)
        co_return;
    m_loaded = true;
    emit loadFinished();
    refresh();
    // Schools and genders are awaited before the lookups, so lookupClientId from load is in place
    // first.
    auto schools = m_model->readSchoolsAndGenders(m_currentClientId);
    co_await schools;
    if (!self)
        co_return;
    auto lookups = readLookups();
    co_await lookups;
}

QCoro::Task<void> CreateNewPersonWidget::readLookups()
{
    QPointer<CreateNewPersonWidget> self(this);
    auto reading = m_model->readLookups();
    // listsArrived fires only for the latest lookup read and only while the widget exists.
    if (co_await reading && self)
        emit listsArrived();
}

QCoro::Task<void> CreateNewPersonWidget::pickBirthDate()
{
    QPointer<CreateNewPersonWidget> self(this);
    CreateNewPersonModel *m = m_model.get();
    const TesselTheme &theme = TesselTheme::of(this);
    QPointer<TesselDialog> dialog = new TesselDialog(this, QString());
    dialog->setObjectName(QStringLiteral("BirthDatePicker"));
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("BirthDatePickerCalendar"));
    // Dates the calendar cannot show are not selectable; the selection starts at the current birth
    // date, or today when none is set.
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2050, 1, 1));
    calendar->setSelectedDate(m->birthDate ? m->birthDate->date() : Clock::instance().nowLocal().date());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dialog->setBody(calendar);
    dialog->addButton(QStringLiteral("Cancel"), QDialog::Rejected, TesselDialog::ButtonLook::outlined,
        QStringLiteral("BirthDatePickerCancel"));
    dialog->addButton(QStringLiteral("OK"), QDialog::Accepted, TesselDialog::ButtonLook::outlined,
        QStringLiteral("BirthDatePickerOk"));
    TextStyle heading = theme.headlineLarge();
    heading.fontSize = 32;
    heading.fontWeight = 600;
    DatePickerTheme look;
    look.actionColor = theme.primaryText();
    look.headerBackground = theme.primary();
    look.headerTextStyle = heading;
    look.pickerBackground = theme.secondaryBackground();
    look.pickerForeground = theme.primaryText();
    look.selectedBackground = theme.primary();
    wrapInMaterialDatePickerTheme(calendar, look);
    const int result = co_await openAndAwait(dialog);
    // Read before the self check while the dialog still exists. A dialog destroyed during the wait
    // yields an invalid date and so counts as dismissed.
    const QDate chosen = dialog ? calendar->selectedDate() : QDate();
    if (!self)
        co_return;
    // Anything but OK with a valid date is passed as "dismissed", which keeps any earlier pick.
    const QString text = m->applyPickedDate(
        result == QDialog::Accepted && chosen.isValid() ? std::optional<QDate>(chosen) : std::nullopt);
    m_dateOfBirth->setText(text);
    refresh();
}

QCoro::Task<void> CreateNewPersonWidget::showMissingFields(QString text)
{
    QPointer<TesselDialog> box
        = TesselDialog::alert(this, QStringLiteral("MissingFields"), QStringLiteral("Missing Fields"), text,
            QStringLiteral("Ok"), true);
    co_await openAndAwait(box);
}

QCoro::Task<void> CreateNewPersonWidget::save()
{
    // The button ignores taps while this runs; a second trigger from elsewhere is ignored too.
    if (m_saving)
        co_return;
    m_saving = true;
    QPointer<CreateNewPersonWidget> self(this);
    const auto finish = [self] {
        if (!self)
            return;
        self->m_saving = false;
        emit self->saveFinished();
    };
    CreateNewPersonModel *m = m_model.get();
    const NewPersonTexts entered = texts();
    auto checking = m->checkForSave(entered);
    const CreateNewPersonModel::SaveStop stop = co_await checking;
    if (!self)
        co_return;
    // Refreshes first so field and name messages show even when a dialog follows.
    refresh();
    if (stop == CreateNewPersonModel::SaveStop::ProspectIncomplete) {
        auto dialog = showMissingFields(QStringLiteral("Prospects need a source and stage to be set."));
        co_await dialog;
    } else if (stop == CreateNewPersonModel::SaveStop::EmergencyContactIncomplete) {
        auto dialog = showMissingFields(
            QStringLiteral("When an emergency contact is added, name, mobile and relationship must be filled in."));
        co_await dialog;
    }
    // FieldMessages and MissingName show only the inline messages; every non-None stop ends here
    // and frees the button.
    if (stop != CreateNewPersonModel::SaveStop::None) {
        finish();
        co_return;
    }

    try {
        auto writing = m->writeNewPerson(entered);
        co_await writing;
    } catch (const std::exception &e) {
        // The save is one transaction: nothing of the person was written. The
        // message names no value of the form.
        const auto *db = dynamic_cast<const DatabaseError *>(&e);
        qCWarning(lcUi) << "The new person could not be saved, database code" << (db ? db->code() : -1);
        if (self) {
            showSnackBar(
                self, QStringLiteral("The new person could not be saved. Nothing was stored; please try again."));
            finish();
        }
        // On failure the page stays open with the entered texts, so the user can retry.
        co_return;
    }
    if (!self)
        co_return;

    // A tap on the sheet's dimmed part (outside its panel) closes it early.
    QPointer<ResultSheet> sheet = openStaffResultSheet(this, new SuccessWidget(QStringLiteral("You're all set!")));
    if (sheet) {
        connect(sheet, &ResultSheet::overlayClosed, this, [self] {
            if (self)
                self->refresh();
        });
    }
    // Waits the full successSeconds even if the sheet was closed early by a tap.
    auto waiting = delay(m->successSeconds);
    co_await waiting;
    // Called before the self check so the sheet is closed even after the widget has gone.
    closeResultSheet(sheet);
    if (!self)
        co_return;
    finish();
    // Leaves only while the form is still the top page.
    if (FFRouter *r = routerForOpenPage(this))
        r->safePop();
}

void CreateNewPersonWidget::cancel()
{
    // Does nothing when the form is no longer the top page, so a late cancel cannot pop another
    // page.
    if (FFRouter *r = routerForOpenPage(this))
        r->safePop();
}
