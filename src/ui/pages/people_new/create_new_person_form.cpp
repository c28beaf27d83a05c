/*
 * Builds the Create New Person form's widgets and wires them to CreateNewPersonModel. buildPage
 * makes the page and returns the centred scrolling column that the add methods fill, and each add
 * method stores the widgets it makes in members the rest of the widget reads. Each drop-down whose
 * options arrive later starts as a ListSlot holding a spinner. placeLookup builds the drop-down
 * for the lookup that arrived, and placeList swaps it into the slot. Callbacks capture a QPointer
 * to the widget and do nothing once it is gone; several end in refresh, and choosing a school
 * stores its client id and reads the lookups again.
 */
#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/pages/page_icon_bar.h"

#include "core/async.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/pages/people_new/new_person_fields.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The Save button's fill colour; Cancel copies the same look and changes only the colour.
const QColor kSaveGreen(0xFF04A24C);

// The form's drop-downs: as high as its text fields, the text clear of the outline.
TesselDropDownStyle formDropDownStyle(const TesselTheme &theme, std::optional<QString> hint)
{
    TesselDropDownStyle style;
    style.hintText = std::move(hint);
    style.textStyle = theme.bodyMedium();
    style.textStyle.color = theme.primaryText();
    style.margin = QMargins(12, 0, 12, 0);
    // The drop-down's height matches the text fields so mixed rows line up; the margin is only
    // horizontal.
    style.height = NewPersonFields::kFieldHeight;
    return style;
}
}

using namespace NewPersonFields;

// The top bar, the title and the scrolling column of the form, which it returns.
QVBoxLayout *CreateNewPersonWidget::buildPage()
{
    QVBoxLayout *page = pageBelowIconBar(this, m_model->iconBarModel);
    auto *title = styledLabel(QStringLiteral("Create New Person"), TesselTheme::of(this).headlineSmall(), this);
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
    // The 1 : 100 : 1 stretches centre the form, and the 1000 maximum width caps it, so on a wide
    // window the two side stretches share the extra width.
    centre->addWidget(formBox, 100);
    centre->addStretch(1);
    auto *form = new QVBoxLayout(formBox);
    form->setSpacing(6);
    scroll->setWidget(inner);
    page->addWidget(scroll, 1);
    return form;
}

void CreateNewPersonWidget::addListSlot(ListSlot &slot, const QString &name, QLayout *into)
{
    // A slot starts with only a spinner, named "<name>Loading"; slot.list stays empty until
    // placeList gives it a drop-down.
    slot.name = name;
    slot.holder = new QWidget(this);
    auto *l = new QVBoxLayout(slot.holder);
    l->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), slot.holder);
    spinner->setObjectName(name + QStringLiteral("Loading"));
    l->addWidget(spinner, 0, Qt::AlignLeft);
    slot.spinner = spinner;
    into->addWidget(slot.holder);
}

// 2. First and last name side by side.
void CreateNewPersonWidget::addNameFields(QVBoxLayout *form)
{
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    // The lambda captures by reference, which is valid because it is called only within this
    // method.
    auto nameColumn
        = [&](const QString &label, const QString &name, const QString &hint, QLineEdit **field, QLabel **error) {
              auto *column = new QVBoxLayout;
              column->setSpacing(6);
              column->addWidget(labelRow(this, label, true));
              *field = textField(this, name, hint);
              capitaliseOnEdit(*field);
              column->addWidget(*field);
              *error = errorLabel(this, name + QStringLiteral("Error"));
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
}

// 3. Date of birth: read-only, under a tap area.
void CreateNewPersonWidget::addDateOfBirth(QVBoxLayout *form)
{
    form->addWidget(labelRow(this, QStringLiteral("Date of Birth"), false));
    auto *dateBox = new QWidget(this);
    dateBox->setFixedHeight(50);
    m_dateOfBirth = textField(this, QStringLiteral("DateOfBirth"), QString());
    m_dateOfBirth->setParent(dateBox);
    // The field is read-only, so a date can only arrive through pickBirthDate.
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
    // The field and the button share cell (0, 0); raise puts the transparent button on top, so
    // taps reach the button rather than the field.
    dateTap->raise();
    QPointer<CreateNewPersonWidget> self(this);
    connect(dateTap, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(self->pickBirthDate(), QStringLiteral("pickBirthDate"));
    });
    form->addWidget(dateBox);
}

// 5. and 6. E-mail and mobile with their opt-ins.
void CreateNewPersonWidget::addContactFields(QVBoxLayout *form)
{
    // One validator is shared by the mobile field and the emergency mobile field. It accepts
    // digits, plus, minus, whitespace, parentheses, hash, star and comma in any number, including
    // none, and rejects any other character as it is typed.
    m_mobileCharacters
        = new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([0-9+\-\s()#*,]*)")), this);
    form->addWidget(labelRow(this, QStringLiteral("Email"), true));
    m_email = textField(this, QStringLiteral("Email"), QStringLiteral("Enter Email Address"));
    // The e-mail field is not added to the form here; it is handed to optInRow together with the
    // form and its consent indicator.
    m_emailOptIn = optInRow(form, QStringLiteral("EmailOptIn"), m_email, &m_emailConsent);
    m_emailError = errorLabel(this, QStringLiteral("EmailError"));
    form->addWidget(m_emailError);
    form->addWidget(labelRow(this, QStringLiteral("Mobile"), true));
    m_mobile = textField(this, QStringLiteral("Mobile"), QStringLiteral("Enter Mobile Number"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_mobile->setValidator(m_mobileCharacters);
    m_mobileOptIn = optInRow(form, QStringLiteral("MobileOptIn"), m_mobile, &m_mobileConsent);
    m_mobileError = errorLabel(this, QStringLiteral("MobileError"));
    form->addWidget(m_mobileError);
}

// 7. Person type.
void CreateNewPersonWidget::addPersonType(QVBoxLayout *form)
{
    form->addWidget(labelRow(this, QStringLiteral("Person Type"), false));
    const TesselDropDownStyle typeStyle = formDropDownStyle(TesselTheme::of(this), QStringLiteral("Please select..."));
    QPointer<CreateNewPersonWidget> self(this);
    // The option ids and labels are fixed lists from the model. The selection lives in the model's
    // controller, so the callback ignores the value and only refreshes.
    auto *personType = new TesselDropDown<qint64>(
        CreateNewPersonModel::personTypeIds(), CreateNewPersonModel::personTypeLabels(),
        m_model->drpPersonTypeValueController,
        [self](const std::optional<qint64> &) {
            if (self)
                self->refresh();
        },
        typeStyle, this);
    personType->setObjectName(QStringLiteral("PersonType"));
    form->addWidget(personType);
}

// 8. and 9. Source and stage, shown for a prospect only.
void CreateNewPersonWidget::addProspectFields(QVBoxLayout *form)
{
    // Both prospect fields sit in one container, m_prospectItems, so they show or hide together.
    m_prospectItems = new QWidget(this);
    auto *prospect = new QVBoxLayout(m_prospectItems);
    prospect->setContentsMargins(0, 0, 0, 0);
    prospect->setSpacing(6);
    prospect->addWidget(labelRow(this, QStringLiteral("Prospect Source"), false));
    // Source and stage start as spinners; their drop-downs arrive through placeLookup.
    addListSlot(m_sources, QStringLiteral("ProspectSource"), prospect);
    prospect->addWidget(labelRow(this, QStringLiteral("Prospect Stage"), false));
    addListSlot(m_stages, QStringLiteral("ProspectStage"), prospect);
    form->addWidget(m_prospectItems);
}

// 12. to 15. The emergency contact.
void CreateNewPersonWidget::addEmergencyContact(QVBoxLayout *form)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *heading = styledLabel(QStringLiteral("Add Emergency Contact"), theme.titleMedium(), this);
    heading->setObjectName(QStringLiteral("EmergencyContactHeading"));
    heading->setAlignment(Qt::AlignCenter);
    form->addWidget(heading);
    form->addWidget(labelRow(this, QStringLiteral("Emergency Contact Name"), false));
    m_contactName
        = textField(this, QStringLiteral("EmergencyContactName"), QStringLiteral("Enter Emergency Contact Name"));
    capitaliseOnEdit(m_contactName);
    form->addWidget(m_contactName);
    form->addWidget(labelRow(this, QStringLiteral("Mobile"), false));
    m_contactMobile = textField(this, QStringLiteral("EmergencyMobile"), QStringLiteral("Enter Emergency Mobile"));
    m_contactMobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_contactMobile->setValidator(m_mobileCharacters);
    form->addWidget(m_contactMobile);
    m_contactMobileError = errorLabel(this, QStringLiteral("EmergencyMobileError"));
    form->addWidget(m_contactMobileError);
    form->addWidget(labelRow(this, QStringLiteral("Relationship"), false));
    // Unlike the other drop-downs, the relationship list has no hint text.
    const TesselDropDownStyle relationStyle = formDropDownStyle(theme, std::nullopt);
    QPointer<CreateNewPersonWidget> self(this);
    auto *relationship = new TesselDropDown<QString>(
        CreateNewPersonModel::relationshipValues(), CreateNewPersonModel::relationshipLabels(),
        m_model->relationShipSelectValueController,
        [self](const std::optional<QString> &) {
            if (self)
                self->refresh();
        },
        relationStyle, this);
    relationship->setObjectName(QStringLiteral("Relationship"));
    form->addWidget(relationship);
}

// 16. Save and Cancel.
void CreateNewPersonWidget::addButtons(QVBoxLayout *form)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *buttons = new QHBoxLayout;
    FFButtonOptions saveLook;
    saveLook.color = kSaveGreen;
    saveLook.textStyle = theme.titleSmall();
    saveLook.textStyle.color = QColor(Qt::white);
    saveLook.height = 40;
    saveLook.padding = QMargins(24, 0, 24, 0);
    saveLook.borderRadius = FFBorderRadius::circular(8);
    // Cancel starts as a copy of Save's look, so height, padding, radius and text style stay
    // identical.
    FFButtonOptions cancelLook = saveLook;
    cancelLook.color = theme.alternate();
    QPointer<CreateNewPersonWidget> self(this);
    m_saveButton = new FFButtonWidget(QStringLiteral(" Save "), saveLook, [self]() -> QCoro::Task<void> {
        if (self) {
            // The save task is stored and then awaited, so the button's task ends only when save
            // has finished.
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
    // Three equal stretches give the space around and between the two buttons equal shares.
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    form->addLayout(buttons);
}

QCheckBox *CreateNewPersonWidget::optInRow(QVBoxLayout *column, const QString &name, QWidget *field, QLabel **indicator)
{
    QCheckBox *box = NewPersonFields::optInRow(this, column, name, field, indicator);
    QPointer<CreateNewPersonWidget> self(this);
    // The name is captured by value and selects the model flag: EmailOptIn and MobileOptIn set
    // their own flags, and any other name sets mediaConsentCheckboxValue.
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

void CreateNewPersonWidget::placeList(ListSlot &slot, QWidget *dropDown)
{
    // The newest drop-down takes the slot's object name; the old list's name is cleared below, so
    // a lookup by name finds only the new one.
    dropDown->setObjectName(slot.name);
    slot.holder->layout()->addWidget(dropDown);
    dropDown->show();
    // The spinner is hidden, not deleted, and stays hidden on later replacements.
    slot.spinner->hide();
    if (slot.list) {
        // A list shown before goes once its own events are done.
        slot.list->setObjectName(QString());
        slot.list->hide();
        slot.list->deleteLater();
    }
    slot.list = dropDown;
}

// A list that arrived replaces its slot's spinner (or the list shown before).
void CreateNewPersonWidget::placeLookup(CreateNewPersonModel::Lookup which, const LookupOptions &o)
{
    using Lookup = CreateNewPersonModel::Lookup;
    CreateNewPersonModel *m = m_model.get();
    // School and Gender get the hint "Please select..."; all other lookups get "If applicable...".
    const TesselDropDownStyle style = formDropDownStyle(TesselTheme::of(this),
        which == Lookup::School || which == Lookup::Gender ? QStringLiteral("Please select...")
                                                           : QStringLiteral("If applicable..."));
    QPointer<CreateNewPersonWidget> self(this);
    switch (which) {
    case Lookup::School:
        placeList(m_schools,
            new TesselDropDown<qint64>(
                o.ids, o.names, m->selectedClientIdController,
                [self](const std::optional<qint64> &v) {
                    // Clearing the school (no value) is ignored and keeps the previous
                    // lookupClientId.
                    if (!self || !v)
                        return;
                    self->model()->lookupClientId = *v;
                    // A new school triggers a fresh read of the lookups.
                    fireAndForget(self->readLookups(), QStringLiteral("CreateNewPerson lookups"));
                },
                style, this));
        break;
    case Lookup::Gender:
        // Gender, source and stage pass an empty callback; their selection is read only from the
        // model's controllers.
        placeList(m_genders, new TesselDropDown<qint64>(o.ids, o.names, m->drpGenderValueController, {}, style, this));
        break;
    case Lookup::ProspectSource:
        placeList(m_sources, new TesselDropDown<qint64>(o.ids, o.names, m->drpSourceValueController, {}, style, this));
        break;
    case Lookup::ProspectStage:
        placeList(m_stages, new TesselDropDown<qint64>(o.ids, o.names, m->drpStageValueController, {}, style, this));
        break;
    case Lookup::MedicalConditions:
        placeList(m_medical,
            new TesselDropDown<qint64>(o.ids, o.names, m->drpMedicalConditionsValueController,
                std::function<void(const std::optional<QList<qint64>> &)>(), style, this));
        break;
    }
}
