// The new-person form: its first values, lists, input rules and date picker.
#include "people_new_fixture.h"

#include "support/calendar_texts.h"
#include "support/wheel_events.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QToolButton>

using FormTest = PeopleNewTest;

TEST_F(FormTest, OpensWithTheSchoolsListsAndFirstValues)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    CreateNewPersonModel *m = form->model();
    // Both error texts were "old" before the form opened, so these checks show that opening clears
    // them.
    EXPECT_EQ(FFAppState::instance().emailError, QString());
    EXPECT_EQ(FFAppState::instance().mobileError, QString());
    EXPECT_EQ(m->lookupClientId, 7);
    EXPECT_EQ(m->selectedClientIdController->value(), 7);
    EXPECT_EQ(dropDown(form, "School")->displayedText(), QStringLiteral("Riverside Dojo"));
    // The schools are listed by name, not by id, so Hilltop Club (9) comes before Riverside Dojo
    // (7).
    EXPECT_EQ(dropDown(form, "School")->menuLabels(), QStringList({ "Hilltop Club", "Riverside Dojo" }));
    EXPECT_EQ(m->drpGenderValueController->value(), 3);
    EXPECT_EQ(dropDown(form, "Gender")->menuLabels(), QStringList({ "Male", "Female", "Not Given" }));
    // This is the starting person type, which the wheel cases show as "Prospect".
    EXPECT_EQ(m->drpPersonTypeValueController->value(), 16);
    EXPECT_EQ(
        dropDown(form, "PersonType")->menuLabels(), QStringList({ "Student", "Prospect", "Instructor", "Staff" }));
    // The list holds school 7's Leaflet plus Walk In, which belongs to no school, sorted by name.
    // Nothing is chosen yet, so the hint text shows.
    EXPECT_EQ(dropDown(form, "ProspectSource")->menuLabels(), QStringList({ "Leaflet", "Walk In" }));
    EXPECT_TRUE(dropDown(form, "ProspectSource")->showingHint());
    EXPECT_EQ(dropDown(form, "ProspectSource")->displayedText(), QStringLiteral("If applicable..."));
    EXPECT_EQ(dropDown(form, "ProspectStage")->menuLabels(), QStringList({ "Enquiry", "Trial" }));
    EXPECT_EQ(dropDown(form, "MedicalConditions")->menuLabels(), QStringList({ "Asthma", "Diabetes", "Epilepsy" }));
    EXPECT_EQ(dropDown(form, "Relationship")->displayedText(), QStringLiteral("Please Select Relationship"));
    EXPECT_EQ(m->relationShipSelectValueController->value(), QStringLiteral("none"));
    for (const char *box : { "EmailOptIn", "MobileOptIn", "MediaConsent" })
        EXPECT_FALSE(child<QCheckBox>(form, box)->isChecked()) << box;
    EXPECT_EQ(m->emailOptInCheckboxValue, false);
    EXPECT_EQ(m->mediaConsentCheckboxValue, false);
    EXPECT_EQ(text(form, "DateOfBirth"), QString());
    // The model holds the clock's current time as a birth date even though the date field shows
    // nothing.
    EXPECT_EQ(m->birthDate, clock.nowLocal());
    EXPECT_EQ(child<QLabel>(form, "CreateNewPersonTitle")->text(), QStringLiteral("Create New Person"));
    EXPECT_EQ(child<FFButtonWidget>(form, "Save")->text(), QStringLiteral(" Save "));
}

TEST_F(FormTest, SchoolZeroShowsTheHintAndOnlySourcesOfNoSchool)
{
    // Zero is sent as the school parameter, but no seeded client has that id.
    CreateNewPersonWidget *form = openForm(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dropDown(form, "School")->showingHint());
    EXPECT_EQ(dropDown(form, "School")->displayedText(), QStringLiteral("Please select..."));
    EXPECT_EQ(dropDown(form, "ProspectSource")->menuLabels(), QStringList({ "Walk In" }));
    // Stages and conditions are tied to a client, so none match school 0.
    EXPECT_TRUE(dropDown(form, "ProspectStage")->menuLabels().isEmpty());
    EXPECT_TRUE(dropDown(form, "MedicalConditions")->menuLabels().isEmpty());
}

struct IdCase
{
    const char *label;
    QList<qint64> personIds;
    QList<qint64> contactIds;
    qint64 nextPerson;
    qint64 nextContact;
};
void PrintTo(const IdCase &c, std::ostream *os)
{
    *os << c.label;
}

class NextIdsTest : public PeopleNewTest, public ::testing::WithParamInterface<IdCase>
{
};

// The next id is one below the lowest negative id, or -1 when there is none; positive ids are
// ignored. For example, persons -1, -4, 20 give -5, and contacts -2, 5 give -3.
TEST_P(NextIdsTest, TheFormTakesOneBelowTheLowestLocalId)
{
    for (qint64 id : GetParam().personIds)
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
             "SyncComplete) VALUES (?, 14, 1, 'A', 'B', 1, 0, 0, 1)",
            { id });
    for (qint64 id : GetParam().contactIds)
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Phone, SyncComplete) "
             "VALUES (?, 1, 'C', '0', 1)",
            { id });
    // The opening's load of the form's model.
    CreateNewPersonModel model;
    model.init(nullptr);
    runSync(model.load(7));
    EXPECT_EQ(model.newPersonId, GetParam().nextPerson);
    EXPECT_EQ(model.newContactId, GetParam().nextContact);
    model.disposeModel();
}

// Each case is named by its position in the list.
INSTANTIATE_TEST_SUITE_P(Ids, NextIdsTest,
    ::testing::Values(IdCase { "empty", {}, {}, -1, -1 }, IdCase { "only server ids", { 12, 40 }, { 3 }, -1, -1 },
        IdCase { "local ids", { -1, -4, 20 }, { -2, 5 }, -5, -3 }),
    [](const auto &info) { return std::to_string(info.index); });

struct TypingCase
{
    const char *field;
    QString typed;
    QString shown;
};
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.field << " <- " << c.typed.toStdString();
}

class TypingTest : public PeopleNewTest, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(TypingTest, EditsFollowTheFieldsRules)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    // Typed key by key, so `shown` is what the field's own input rules leave.
    type(form, GetParam().field, GetParam().typed);
    EXPECT_EQ(text(form, GetParam().field), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Fields, TypingTest,
    ::testing::Values(TypingCase { "FirstName", "anna marie o'neil", "Anna Marie O'neil" },
        TypingCase { "LastName", "mcDONALD", "McDONALD" }, TypingCase { "LastName", "van  der berg", "Van  Der Berg" },
        TypingCase { "EmergencyContactName", "jo smith", "Jo Smith" },
        TypingCase { "Mobile", "07a7b00 (12)#*,+-", "07700 (12)#*,+-" }, TypingCase { "EmergencyMobile", "abc", "" },
        TypingCase { "Email", "Ann@Example.com", "Ann@Example.com" }),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(FormTest, ProspectFieldsShowOnlyForAProspectAndKeepTheirChoices)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    QWidget *source = dropDown(form, "ProspectSource");
    EXPECT_TRUE(source->isVisibleTo(form));
    choose(form, "ProspectSource", QStringLiteral("Leaflet"));
    // Changing to Student hides both prospect lists. Changing back to Prospect shows them again
    // with the earlier choice still in place.
    choose(form, "PersonType", QStringLiteral("Student"));
    EXPECT_FALSE(source->isVisibleTo(form));
    EXPECT_FALSE(dropDown(form, "ProspectStage")->isVisibleTo(form));
    choose(form, "PersonType", QStringLiteral("Prospect"));
    EXPECT_TRUE(source->isVisibleTo(form));
    EXPECT_EQ(dropDown(form, "ProspectSource")->displayedText(), QStringLiteral("Leaflet"));
}

TEST_F(FormTest, AnotherSchoolOffersItsOwnListsAndKeepsEarlierChoices)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    choose(form, "ProspectSource", QStringLiteral("Leaflet"));
    // Changing the school reloads the lookup lists for client 9.
    choose(form, "School", QStringLiteral("Hilltop Club"));
    EXPECT_EQ(form->model()->lookupClientId, 9);
    // The medical list is the last of the three to arrive.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dropDown(form, "MedicalConditions")->menuLabels() == QStringList({ "Allergy" }); }, 3000));
    EXPECT_EQ(dropDown(form, "ProspectStage")->menuLabels(), QStringList({ "Booked" }));
    EXPECT_EQ(dropDown(form, "ProspectSource")->menuLabels(), QStringList({ "Walk In", "Website" }));
    // The model still holds source 2 (Leaflet, a school 7 source). That id is not in school 9's
    // list, so the drop-down shows its hint while the value stays.
    EXPECT_EQ(form->model()->drpSourceValueController->value(), 2);
    EXPECT_TRUE(dropDown(form, "ProspectSource")->showingHint());
}

TEST_F(FormTest, CheckBoxesDriveTheirConsentIndicators)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    // The label's "consent" property follows its checkbox, and starts false with the box
    // unchecked.
    EXPECT_EQ(child<QLabel>(form, "MediaConsentConsent")->property("consent"), false);
    child<QCheckBox>(form, "MediaConsent")->click();
    EXPECT_EQ(form->model()->mediaConsentCheckboxValue, true);
    EXPECT_EQ(child<QLabel>(form, "MediaConsentConsent")->property("consent"), true);
    child<QCheckBox>(form, "EmailOptIn")->click();
    EXPECT_EQ(form->model()->emailOptInCheckboxValue, true);
    // Ticking email opt-in leaves mobile opt-in unchanged.
    EXPECT_EQ(form->model()->mobileOptInCheckboxValue, false);
}

TEST_F(FormTest, APickedDateShowsAndADismissedPickerKeepsIt)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    answerPicker(form, QDate(2001, 3, 3));
    // The chosen date shows as two-digit day, month and year separated by slashes.
    EXPECT_EQ(text(form, "DateOfBirth"), QStringLiteral("03/03/2001"));
    EXPECT_EQ(form->model()->pickedBirthDate, QDate(2001, 3, 3));
    answerPicker(form, std::nullopt);
    EXPECT_EQ(text(form, "DateOfBirth"), QStringLiteral("03/03/2001"));
    // After a picker is dismissed, the earlier pick is kept in the model as the start of that day.
    EXPECT_EQ(form->model()->birthDate, QDate(2001, 3, 3).startOfDay());
}

TEST_F(FormTest, APickerDismissedBeforeAnyPickLeavesNoDate)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    answerPicker(form, std::nullopt);
    EXPECT_EQ(text(form, "DateOfBirth"), QString());
    // The model starts with the clock's time as the birth date, but dismissing the picker before
    // any pick leaves it empty.
    EXPECT_FALSE(form->model()->birthDate.has_value());
}

TEST_F(FormTest, CancelLeavesTheFormAndBackGoesTooWritingNothing)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    type(form, "FirstName", QStringLiteral("ann"));
    // Cancel with a typed but unsaved name returns to Home.
    QTest::mouseClick(child<QWidget>(form, "Cancel"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == QLatin1String("Home"); }, 2000));
    openForm(7);
    // The icon bar's back button leads to Home as well.
    QTest::mouseClick(m_router->currentPage()->findChild<QWidget *>(QStringLiteral("IconBarBack")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == QLatin1String("Home"); }, 2000));
    // Neither way out wrote a Person row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 0);
}

// Every drop-down of the form is as high as its text fields, its text clear
// of the outline.
TEST_F(FormTest, DropDownsAre48HighLikeTheTextFields)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    const int fieldHeight = child<QLineEdit>(form, "FirstName")->height();
    EXPECT_GE(fieldHeight, 48);
    for (const char *name : { "School", "Gender", "PersonType", "ProspectSource", "ProspectStage", "MedicalConditions",
             "Relationship" }) {
        TesselDropDownBase *d = dropDown(form, name);
        ASSERT_NE(d, nullptr) << name;
        // The outer widget and its inner field must both be exactly 48 px high.
        EXPECT_EQ(d->height(), 48) << name;
        auto *field = d->findChild<QWidget *>(QStringLiteral("dropDownField"));
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->height(), 48) << name;
        // The shown text starts clear of the 2-pixel outline.
        if (auto *combo = qobject_cast<QComboBox *>(field)) {
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            const QRect text
                = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
            // At least 8 px from the left edge keeps the text clear of the 2-pixel outline with
            // padding to spare.
            EXPECT_GE(text.left(), 8) << name;
            EXPECT_GE(text.height(), combo->fontMetrics().height()) << name;
        } else if (auto *label = d->findChild<QLabel *>(QStringLiteral("dropDownText"))) {
            EXPECT_GE(label->mapTo(d, QPoint(0, 0)).x(), 8) << name;
        }
    }
}

// "Field is required" under one name only: the two name fields stay level.
TEST_F(FormTest, NameFieldsStayLevelWhenOneShowsItsMessage)
{
    for (const char *typed : { "FirstName", "LastName" }) {
        CreateNewPersonWidget *form = openForm(7);
        ASSERT_NE(form, nullptr);
        type(form, typed, QStringLiteral("Ann"));
        // Saving with only one name filled in makes the other field show its required message.
        QTest::mouseClick(child<QWidget>(form, "Save"), Qt::LeftButton);
        // Compared as a QByteArray, because two raw char pointers would be compared by address,
        // not by text.
        const char *other = QByteArray(typed) == "FirstName" ? "LastNameError" : "FirstNameError";
        ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(form, other)->isVisible(); }, 3000)) << typed;
        // Posted layout requests run first, so the positions read below include the message.
        QCoreApplication::sendPostedEvents(); // the layout places the message
        auto *first = child<QLineEdit>(form, "FirstName");
        auto *last = child<QLineEdit>(form, "LastName");
        EXPECT_EQ(first->mapTo(form, QPoint(0, 0)).y(), last->mapTo(form, QPoint(0, 0)).y()) << typed;
        EXPECT_EQ(first->height(), last->height()) << typed;
        // The window is closed at the end of each pass, so the next openForm builds a fresh form.
        closeWindow();
    }
}

// On a machine set up in German the picker names months and days in English,
// like its buttons, and the picked date keeps its form.
TEST_F(FormTest, TheDatePickerSpeaksTheApplicationsLanguage)
{
    // Held for the whole test, so the form and its picker are created under it.
    const GermanMachine german;
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(child<QWidget>(form, "DateOfBirthTap"), Qt::LeftButton);
    QDialog *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = child<QDialog>(form, "BirthDatePicker")) && picker->isVisible(); }));
    auto *calendar = picker->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2001, 12, 3));
    // Chooses December so the calendar's month name and weekday words can be compared with the
    // English set for that month.
    EXPECT_EQ(calendarWords(calendar), englishCalendarWords(QStringLiteral("December")));
    EXPECT_EQ(child<QAbstractButton>(picker, "BirthDatePickerCancel")->text(), QStringLiteral("Cancel"));
    picker->accept();
    // Day comes before month: the third of December is shown with 03 first and 12 second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(form, "DateOfBirth") == QStringLiteral("03/12/2001"); }, 3000))
        << text(form, "DateOfBirth").toStdString();
}

// The date picker's month, pressed (its menu opening), keeps the header's
// colours: no dark text on a black box.
TEST_F(FormTest, TheDatePickersMonthStaysOnItsHeaderWhilePressed)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(child<QWidget>(form, "DateOfBirthTap"), Qt::LeftButton);
    QDialog *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = child<QDialog>(form, "BirthDatePicker")) && picker->isVisible(); }));
    // QCalendarWidget gives its month button this object name.
    auto *month = picker->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    // setDown draws the pressed look without clicking, so no menu actually opens.
    month->setDown(true);
    const QImage shot = form->window()->grab().toImage();
    // Beside the name, inside the button: the header's orange under a light tint.
    const QPoint inside = month->mapTo(form->window(), QPoint(3, month->height() / 2));
    const QColor bg = shot.pixelColor(inside);
    EXPECT_GT(bg.red(), 150) << bg.name().toStdString();
    EXPECT_GT(qGray(bg.rgb()), 90) << bg.name().toStdString();
    month->setDown(false);
    picker->reject();
}

// The year, opened for typing, is the number alone on the header: no spin
// buttons beside it, the digits whole inside the field.
TEST_F(FormTest, TheDatePickersYearOpensAsTheNumberAlone)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(child<QWidget>(form, "DateOfBirthTap"), Qt::LeftButton);
    QDialog *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = child<QDialog>(form, "BirthDatePicker")) && picker->isVisible(); }));
    auto *yearButton = picker->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    // The year spin box that QCalendarWidget shows after its year button is clicked.
    auto *year = picker->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_TRUE(yearButton && year);
    QTest::mouseClick(yearButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return year->isVisible(); }));
    EXPECT_EQ(year->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QStyleOptionSpinBox opt;
    opt.initFrom(year);
    opt.buttonSymbols = year->buttonSymbols();
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QRect up = year->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, year);
    // An empty up-button rectangle, or one outside the widget, means no space is taken by spin
    // buttons.
    EXPECT_TRUE(up.isEmpty() || !year->rect().intersects(up)) << up.width() << "x" << up.height();
    // The field is at least as wide as its text, so no digit is cut off.
    EXPECT_GE(year->width(), year->fontMetrics().horizontalAdvance(year->text())) << year->width();
    picker->reject();
}

namespace {
struct WheelFieldCase
{
    const char *dropDown;
    const char *shown; // what it shows at first
};

class FormWheelTest : public PeopleNewTest, public ::testing::WithParamInterface<WheelFieldCase>
{
};
}

// A wheel notch over a drop-down that does not have the focus scrolls the form,
// and the drop-down keeps its value (the person type keeps the prospect fields).
TEST_P(FormWheelTest, TheWheelOverADropDownScrollsTheForm)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    auto *area = form->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    TesselDropDownBase *d = dropDown(form, GetParam().dropDown);
    ASSERT_NE(d, nullptr);
    // The drop-down is scrolled into view, then events are processed so the scroll bar value is
    // settled before it is read.
    area->ensureWidgetVisible(d, 0, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(d->displayedText(), QString::fromLatin1(GetParam().shown));
    const int before = bar->value();
    // When the bar is already at its maximum the other wheel sign is used, so the form always has
    // room to scroll.
    const bool up = before == bar->maximum();
    QWidget *field = d->findChild<QWidget *>(QStringLiteral("dropDownField"));
    // The rule under test is for a drop-down without focus, so focus must be elsewhere first.
    ASSERT_FALSE(field->hasFocus());
    for (int i = 0; i < 3; ++i)
        wheelOver(field, up ? 1 : -1);
    EXPECT_EQ(d->displayedText(), QString::fromLatin1(GetParam().shown));
    EXPECT_NE(bar->value(), before) << "the form scrolled";
    // The person type still shows Prospect, so the prospect fields remain visible.
    EXPECT_TRUE(dropDown(form, "ProspectSource")->isVisibleTo(form)) << "still a prospect";
}

INSTANTIATE_TEST_SUITE_P(DropDowns, FormWheelTest,
    ::testing::Values(WheelFieldCase { "PersonType", "Prospect" }, WheelFieldCase { "Gender", "Not Given" },
        WheelFieldCase { "School", "Riverside Dojo" }, WheelFieldCase { "ProspectSource", "If applicable..." },
        WheelFieldCase { "Relationship", "Please Select Relationship" }),
    [](const auto &info) { return std::string(info.param.dropDown); });
