#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/tessel/await_dialog.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/utilities.h"
#include "db/database_error.h"
#include "db/queries/row_accessors.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QColor kErrorRed(0xFFE21C3D);
const QColor kSaveGreen(0xFF04A24C);
constexpr int kFieldHeight = 48;

// Every edit of a name field rewritten with capitals, the cursor kept.
void capitaliseOnEdit(QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const QString capitalised = toCapitalization(text);
        if (capitalised == text)
            return;
        const int cursor = field->cursorPosition();
        field->setText(capitalised);
        field->setCursorPosition(cursor);
    });
}

// The form's drop-downs: as high as its text fields, the text clear of the outline.
TesselDropDownStyle formDropDownStyle(const TesselTheme &theme, std::optional<QString> hint)
{
    TesselDropDownStyle style;
    style.hintText = std::move(hint);
    style.textStyle = theme.bodyMedium();
    style.textStyle.color = theme.primaryText();
    style.margin = QMargins(12, 0, 12, 0);
    style.height = kFieldHeight;
    return style;
}

// A tap on the sheet's dimmed part (outside its panel) closes it early.
class CloseOnTapOutside : public QObject
{
public:
    CloseOnTapOutside(ResultSheet *sheet, QWidget *panel)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_panel(panel)
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sheet && event->type() == QEvent::MouseButtonPress && m_panel) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QRect panel(m_panel->mapTo(m_sheet, QPoint(0, 0)), m_panel->size());
            if (!panel.contains(at))
                closeResultSheet(m_sheet);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<ResultSheet> m_sheet;
    QPointer<QWidget> m_panel;
};

// The consent indicator beside a check box: thumbs up when given, down when not.
void showConsent(QLabel *indicator, bool consent)
{
    const TesselTheme &theme = TesselTheme::of(indicator);
    const TesselIcon icon = TesselIcon::regular(consent ? 0xF164 : 0xF165, 24);
    indicator->setPixmap(icon.pixmap(consent ? theme.accent1() : theme.alternate(), indicator->devicePixelRatioF()));
    indicator->setProperty("consent", consent);
}
}

// One drop-down's place: a spinner until its list first arrives.
struct CreateNewPersonWidget::ListSlot
{
    QString name;
    QWidget *holder = nullptr;
    QWidget *current = nullptr;
    bool arrived = false;
};

CreateNewPersonWidget::CreateNewPersonWidget(std::optional<qint64> currentClientId, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<CreateNewPersonModel>(this))
    , m_currentClientId(currentClientId)
{
    setObjectName(QStringLiteral("CreateNewPerson"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    CreateNewPersonModel *model = m_model.get();
    model->applyFirstDrawDefaults();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    IconBarOptions bar;
    bar.showBack = true;
    bar.showSettings = true;
    page->addWidget(new IconBarWidget(bar, wrapWithModel(model->iconBarModel), this));
    auto *title = styledLabel(QStringLiteral("Create New Person"), theme.headlineSmall(), this);
    title->setObjectName(QStringLiteral("CreateNewPersonTitle"));
    title->setAlignment(Qt::AlignCenter);
    page->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *centre = new QHBoxLayout(inner);
    centre->addStretch(1);
    auto *formBox = new QWidget(inner);
    formBox->setMaximumWidth(1000);
    centre->addWidget(formBox, 100);
    centre->addStretch(1);
    auto *form = new QVBoxLayout(formBox);
    form->setSpacing(6);
    scroll->setWidget(inner);
    page->addWidget(scroll, 1);

    auto newSlot = [this, form](const QString &name, QLayout *into = nullptr) {
        auto *s = new ListSlot;
        s->name = name;
        s->holder = new QWidget(this);
        auto *l = new QVBoxLayout(s->holder);
        l->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), s->holder);
        spinner->setObjectName(name + QStringLiteral("Loading"));
        l->addWidget(spinner, 0, Qt::AlignLeft);
        s->current = spinner;
        (into ? into : form)->addWidget(s->holder);
        m_slots.append(s);
        return s;
    };

    // 1. School.
    form->addWidget(labelRow(QStringLiteral("School"), false));
    m_schools = newSlot(QStringLiteral("School"));

    // 2. First and last name side by side.
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    auto nameColumn
        = [&](const QString &label, const QString &name, const QString &hint, QLineEdit **field, QLabel **error) {
              auto *column = new QVBoxLayout;
              column->setSpacing(6);
              column->addWidget(labelRow(label, true));
              *field = textField(name, hint);
              capitaliseOnEdit(*field);
              column->addWidget(*field);
              *error = errorLabel(name + QStringLiteral("Error"));
              column->addWidget(*error);
              // A message under one field only lengthens its own column: both fields stay level.
              column->addStretch(1);
              names->addLayout(column, 1);
          };
    nameColumn(QStringLiteral("First Name"), QStringLiteral("FirstName"), QStringLiteral("Enter First Name"),
        &m_firstName, &m_firstNameError);
    nameColumn(QStringLiteral("Last Name"), QStringLiteral("LastName"), QStringLiteral("Enter Last Name"), &m_lastName,
        &m_lastNameError);
    form->addLayout(names);

    // 3. Date of birth: read-only, under a tap area.
    form->addWidget(labelRow(QStringLiteral("Date of Birth"), false));
    auto *dateBox = new QWidget(this);
    dateBox->setFixedHeight(50);
    m_dateOfBirth = textField(QStringLiteral("DateOfBirth"), QString());
    m_dateOfBirth->setParent(dateBox);
    m_dateOfBirth->setReadOnly(true);
    // The tap area lies over the field in the same cell.
    auto *dateLayout = new QGridLayout(dateBox);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(m_dateOfBirth, 0, 0);
    auto *dateTap = new QPushButton(dateBox);
    dateTap->setObjectName(QStringLiteral("DateOfBirthTap"));
    dateTap->setFlat(true);
    dateTap->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    dateTap->setCursor(Qt::PointingHandCursor);
    dateTap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dateLayout->addWidget(dateTap, 0, 0);
    dateTap->raise();
    QPointer<CreateNewPersonWidget> self(this);
    connect(dateTap, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(self->pickBirthDate(), QStringLiteral("pickBirthDate"));
    });
    form->addWidget(dateBox);

    // 4. Gender.
    form->addWidget(labelRow(QStringLiteral("Gender"), false));
    m_genders = newSlot(QStringLiteral("Gender"));

    // 5. and 6. E-mail and mobile with their opt-ins.
    auto *mobileChars
        = new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([0-9+\-\s()#*,]*)")), this);
    form->addWidget(labelRow(QStringLiteral("Email"), true));
    m_email = textField(QStringLiteral("Email"), QStringLiteral("Enter Email Address"));
    m_emailOptIn = optInRow(form, QStringLiteral("EmailOptIn"), m_email, &m_emailConsent);
    m_emailError = errorLabel(QStringLiteral("EmailError"));
    form->addWidget(m_emailError);
    form->addWidget(labelRow(QStringLiteral("Mobile"), true));
    m_mobile = textField(QStringLiteral("Mobile"), QStringLiteral("Enter Mobile Number"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_mobile->setValidator(mobileChars);
    m_mobileOptIn = optInRow(form, QStringLiteral("MobileOptIn"), m_mobile, &m_mobileConsent);
    m_mobileError = errorLabel(QStringLiteral("MobileError"));
    form->addWidget(m_mobileError);

    // 7. Person type.
    form->addWidget(labelRow(QStringLiteral("Person Type"), false));
    TesselDropDownStyle typeStyle = formDropDownStyle(theme, QStringLiteral("Please select..."));
    auto *personType = new TesselDropDown<qint64>(
        CreateNewPersonModel::personTypeIds(), CreateNewPersonModel::personTypeLabels(),
        model->drpPersonTypeValueController,
        [self](const std::optional<qint64> &) {
            if (self)
                self->refresh();
        },
        typeStyle, this);
    personType->setObjectName(QStringLiteral("PersonType"));
    form->addWidget(personType);

    // 8. and 9. Source and stage, shown for a prospect only.
    m_prospectItems = new QWidget(this);
    auto *prospect = new QVBoxLayout(m_prospectItems);
    prospect->setContentsMargins(0, 0, 0, 0);
    prospect->setSpacing(6);
    prospect->addWidget(labelRow(QStringLiteral("Prospect Source"), false));
    m_sources = newSlot(QStringLiteral("ProspectSource"), prospect);
    prospect->addWidget(labelRow(QStringLiteral("Prospect Stage"), false));
    m_stages = newSlot(QStringLiteral("ProspectStage"), prospect);
    form->addWidget(m_prospectItems);

    // 10. Medical conditions.
    form->addWidget(labelRow(QStringLiteral("Medical Conditions"), false));
    m_medical = newSlot(QStringLiteral("MedicalConditions"));

    // 11. Photo/video consent.
    form->addWidget(labelRow(QStringLiteral("Photo/Video Consent"), false));
    m_mediaConsent = optInRow(form, QStringLiteral("MediaConsent"), nullptr, &m_mediaConsentIndicator);

    // 12. to 15. The emergency contact.
    auto *heading = styledLabel(QStringLiteral("Add Emergency Contact"), theme.titleMedium(), this);
    heading->setObjectName(QStringLiteral("EmergencyContactHeading"));
    heading->setAlignment(Qt::AlignCenter);
    form->addWidget(heading);
    form->addWidget(labelRow(QStringLiteral("Emergency Contact Name"), false));
    m_contactName = textField(QStringLiteral("EmergencyContactName"), QStringLiteral("Enter Emergency Contact Name"));
    capitaliseOnEdit(m_contactName);
    form->addWidget(m_contactName);
    form->addWidget(labelRow(QStringLiteral("Mobile"), false));
    m_contactMobile = textField(QStringLiteral("EmergencyMobile"), QStringLiteral("Enter Emergency Mobile"));
    m_contactMobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_contactMobile->setValidator(mobileChars);
    form->addWidget(m_contactMobile);
    m_contactMobileError = errorLabel(QStringLiteral("EmergencyMobileError"));
    form->addWidget(m_contactMobileError);
    form->addWidget(labelRow(QStringLiteral("Relationship"), false));
    TesselDropDownStyle relationStyle = formDropDownStyle(theme, std::nullopt);
    auto *relationship = new TesselDropDown<QString>(
        CreateNewPersonModel::relationshipValues(), CreateNewPersonModel::relationshipLabels(),
        model->relationShipSelectValueController,
        [self](const std::optional<QString> &) {
            if (self)
                self->refresh();
        },
        relationStyle, this);
    relationship->setObjectName(QStringLiteral("Relationship"));
    form->addWidget(relationship);

    // 16. Save and Cancel.
    auto *buttons = new QHBoxLayout;
    FFButtonOptions saveLook;
    saveLook.color = kSaveGreen;
    saveLook.textStyle = theme.titleSmall();
    saveLook.textStyle.color = QColor(Qt::white);
    saveLook.height = 40;
    saveLook.padding = QMargins(24, 0, 24, 0);
    saveLook.borderRadius = FFBorderRadius::circular(8);
    FFButtonOptions cancelLook = saveLook;
    cancelLook.color = theme.alternate();
    m_saveButton = new FFButtonWidget(QStringLiteral(" Save "), saveLook, [self]() -> QCoro::Task<void> {
        if (self) {
            auto saving = self->save();
            co_await saving;
        }
    });
    m_saveButton->setObjectName(QStringLiteral("Save"));
    auto *cancelButton = new FFButtonWidget(QStringLiteral("Cancel"), cancelLook, [self]() -> QCoro::Task<void> {
        if (self)
            self->cancel();
        co_return;
    });
    cancelButton->setObjectName(QStringLiteral("Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    form->addLayout(buttons);
    form->addStretch(1);

    connect(&FFAppState::instance(), &FFAppState::changed, this, [self] {
        if (self)
            self->refresh();
    });
    refresh();
}

CreateNewPersonWidget::~CreateNewPersonWidget()
{
    qDeleteAll(m_slots);
}

QWidget *CreateNewPersonWidget::build(const QVariantMap &params)
{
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

QWidget *CreateNewPersonWidget::labelRow(const QString &text, bool required)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *row = new QWidget(this);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *label = styledLabel(text, theme.bodyMedium(), row);
    label->setObjectName(QStringLiteral("Label"));
    l->addWidget(label);
    if (required) {
        TextStyle red = theme.bodyMedium();
        red.color = kErrorRed;
        auto *star = styledLabel(QStringLiteral("*"), red, row);
        star->setObjectName(QStringLiteral("RequiredMark"));
        l->addWidget(star);
    }
    l->addStretch(1);
    return row;
}

QLineEdit *CreateNewPersonWidget::textField(const QString &name, const QString &hint)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setFont(TesselTheme::of(this).bodyMedium().font());
    field->setMinimumHeight(kFieldHeight);
    styleField(field, QString());
    return field;
}

QLabel *CreateNewPersonWidget::errorLabel(const QString &name)
{
    TextStyle red = TesselTheme::of(this).bodySmall();
    red.fontSize = 12;
    red.color = kErrorRed;
    auto *label = styledLabel(QString(), red, this);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QCheckBox *CreateNewPersonWidget::optInRow(QVBoxLayout *column, const QString &name, QWidget *field, QLabel **indicator)
{
    auto *row = new QHBoxLayout;
    if (field)
        row->addWidget(field, 1);
    auto *box = new QCheckBox(this);
    box->setObjectName(name);
    row->addWidget(box);
    row->addWidget(styledLabel(QStringLiteral("Opt In   "), TesselTheme::of(this).bodyMedium(), this));
    *indicator = new QLabel(this);
    (*indicator)->setObjectName(name + QStringLiteral("Consent"));
    row->addWidget(*indicator);
    if (!field)
        row->addStretch(1);
    column->addLayout(row);
    QPointer<CreateNewPersonWidget> self(this);
    connect(box, &QCheckBox::toggled, this, [self, name](bool on) {
        if (!self)
            return;
        CreateNewPersonModel *m = self->model();
        if (name == QLatin1String("EmailOptIn"))
            m->emailOptInCheckboxValue = on;
        else if (name == QLatin1String("MobileOptIn"))
            m->mobileOptInCheckboxValue = on;
        else
            m->mediaConsentCheckboxValue = on;
        self->refresh();
    });
    return box;
}

void CreateNewPersonWidget::styleField(QLineEdit *field, const QString &message)
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QColor enabled = message.isEmpty() ? theme.primaryText() : kErrorRed;
    const QColor focused = message.isEmpty() ? theme.primary() : kErrorRed;
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 4px 8px; }"
                                        "QLineEdit:focus { border: 2px solid %2; }")
                             .arg(enabled.name(), focused.name()));
    field->setProperty("errorShown", !message.isEmpty());
}

void CreateNewPersonWidget::refresh()
{
    CreateNewPersonModel *m = m_model.get();
    const FFAppState &state = FFAppState::instance();
    const auto showMessage = [this](QLineEdit *field, QLabel *label, const QString &message, bool marksBorder) {
        label->setText(message);
        label->setVisible(!message.isEmpty());
        if (marksBorder)
            styleField(field, message);
    };
    showMessage(m_email, m_emailError, state.emailError, true);
    showMessage(m_mobile, m_mobileError, state.mobileError, true);
    showMessage(m_contactMobile, m_contactMobileError, m->emergencyMobileError, true);
    showMessage(m_firstName, m_firstNameError, m->firstNameError.value_or(QString()), false);
    showMessage(m_lastName, m_lastNameError, m->lastNameError.value_or(QString()), false);
    m_prospectItems->setVisible(m->isProspect());
    showConsent(m_emailConsent, m->emailOptInCheckboxValue.value_or(false));
    showConsent(m_mobileConsent, m->mobileOptInCheckboxValue.value_or(false));
    showConsent(m_mediaConsentIndicator, m->mediaConsentCheckboxValue.value_or(false));
    update();
}

void CreateNewPersonWidget::placeList(ListSlot &slot, QWidget *dropDown)
{
    dropDown->setObjectName(slot.name);
    slot.holder->layout()->addWidget(dropDown);
    dropDown->show();
    delete slot.current;
    slot.current = dropDown;
    slot.arrived = true;
}

void CreateNewPersonWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    fireAndForget(runLoad(), QStringLiteral("CreateNewPerson load"));
}

QCoro::Task<void> CreateNewPersonWidget::runLoad()
{
    QPointer<CreateNewPersonWidget> self(this);
    m_email->clear();
    m_mobile->clear();
    m_contactMobile->clear();
    refresh();
    auto loading = m_model->load(m_currentClientId.value_or(0));
    co_await loading;
    if (!self)
        co_return;
    m_loaded = true;
    emit loadFinished();
    refresh();
    auto schools = readSchoolsAndGenders();
    co_await schools;
    if (!self)
        co_return;
    auto lookups = readLookups();
    co_await lookups;
}

QCoro::Task<void> CreateNewPersonWidget::readSchoolsAndGenders()
{
    QPointer<CreateNewPersonWidget> self(this);
    const TesselTheme &theme = TesselTheme::of(this);
    const TesselDropDownStyle style = formDropDownStyle(theme, QStringLiteral("Please select..."));
    try {
        auto read = SQLiteManager::instance().getClients(0);
        const QList<GetClientsRow> rows = co_await read;
        if (!self)
            co_return;
        QList<qint64> ids;
        QStringList names;
        for (const GetClientsRow &r : rows) {
            ids << requireInt(r, QStringLiteral("ClientId"));
            names << r.clientName();
        }
        CreateNewPersonModel *m = m_model.get();
        if (!m_schools->arrived && m_currentClientId)
            m->selectedClientIdController->setValue(*m_currentClientId);
        placeList(*m_schools,
            new TesselDropDown<qint64>(
                ids, names, m->selectedClientIdController,
                [self](const std::optional<qint64> &v) {
                    if (!self || !v)
                        return;
                    self->model()->lookupClientId = *v;
                    fireAndForget(self->readLookups(), QStringLiteral("CreateNewPerson lookups"));
                },
                style, this));
    } catch (const std::exception &) {
        qWarning() << "The new-person form could not read the schools";
    }
    if (!self)
        co_return;
    try {
        auto read = SQLiteManager::instance().getGenders();
        const QList<GetGendersRow> rows = co_await read;
        if (!self)
            co_return;
        QList<qint64> ids;
        QStringList names;
        for (const GetGendersRow &r : rows) {
            ids << r.genderId();
            names << r.genderName();
        }
        CreateNewPersonModel *m = m_model.get();
        if (!m_genders->arrived)
            m->drpGenderValueController->setValue(3);
        placeList(*m_genders, new TesselDropDown<qint64>(ids, names, m->drpGenderValueController, {}, style, this));
    } catch (const std::exception &) {
        qWarning() << "The new-person form could not read the genders";
    }
}

QCoro::Task<void> CreateNewPersonWidget::readLookups()
{
    QPointer<CreateNewPersonWidget> self(this);
    const int generation = ++m_lookupRead;
    const qint64 school = m_model->lookupClientId;
    const TesselTheme &theme = TesselTheme::of(this);
    const TesselDropDownStyle style = formDropDownStyle(theme, QStringLiteral("If applicable..."));
    // A later school's read replaces the lists; an earlier one arriving late is dropped.
    const auto current = [&] { return self && generation == m_lookupRead; };
    try {
        auto sources = SQLiteManager::instance().getProspectSource(school);
        const QList<GetProspectSourceRow> rows = co_await sources;
        if (current()) {
            QList<qint64> ids;
            QStringList names;
            for (const GetProspectSourceRow &r : rows) {
                ids << r.sourceId();
                names << r.sourceName();
            }
            placeList(
                *m_sources, new TesselDropDown<qint64>(ids, names, m_model->drpSourceValueController, {}, style, this));
        }
    } catch (const std::exception &) {
        qWarning() << "The new-person form could not read the prospect sources";
    }
    if (!current())
        co_return;
    try {
        auto stages = SQLiteManager::instance().getProspectStage(school);
        const QList<GetProspectStageRow> rows = co_await stages;
        if (current()) {
            QList<qint64> ids;
            QStringList names;
            for (const GetProspectStageRow &r : rows) {
                ids << r.stageId();
                names << r.stageName();
            }
            placeList(
                *m_stages, new TesselDropDown<qint64>(ids, names, m_model->drpStageValueController, {}, style, this));
        }
    } catch (const std::exception &) {
        qWarning() << "The new-person form could not read the prospect stages";
    }
    if (!current())
        co_return;
    try {
        auto medical = SQLiteManager::instance().getMedicalConditions(school);
        const QList<GetMedicalConditionsRow> rows = co_await medical;
        if (current()) {
            QList<qint64> ids;
            QStringList names;
            for (const GetMedicalConditionsRow &r : rows) {
                ids << r.medicalConditionId();
                names << r.description();
            }
            placeList(*m_medical,
                new TesselDropDown<qint64>(ids, names, m_model->drpMedicalConditionsValueController,
                    std::function<void(const std::optional<QList<qint64>> &)>(), style, this));
        }
    } catch (const std::exception &) {
        qWarning() << "The new-person form could not read the medical conditions";
    }
    if (current())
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
    const QDate chosen = dialog ? calendar->selectedDate() : QDate();
    if (!self)
        co_return;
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
    refresh();
    if (stop == CreateNewPersonModel::SaveStop::ProspectIncomplete) {
        auto dialog = showMissingFields(QStringLiteral("Prospects need a source and stage to be set."));
        co_await dialog;
    } else if (stop == CreateNewPersonModel::SaveStop::EmergencyContactIncomplete) {
        auto dialog = showMissingFields(
            QStringLiteral("When an emergency contact is added, name, mobile and relationship must be filled in."));
        co_await dialog;
    }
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
        qWarning() << "The new person could not be saved, database code" << (db ? db->code() : -1);
        if (self) {
            showSnackBar(
                self, QStringLiteral("The new person could not be saved. Nothing was stored; please try again."));
            finish();
        }
        co_return;
    }
    if (!self)
        co_return;

    auto *success = new SuccessWidget(QStringLiteral("You're all set!"));
    QPointer<ResultSheet> sheet = ResultSheet::open(this, success);
    if (sheet) {
        new CloseOnTapOutside(sheet, success->panel());
        connect(sheet, &ResultSheet::sheetClosed, this, [self] {
            if (self)
                self->refresh();
        });
    }
    auto waiting = delay(m->successSeconds);
    co_await waiting;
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
    if (FFRouter *r = routerForOpenPage(this))
        r->safePop();
}
