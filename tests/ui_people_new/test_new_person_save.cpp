// The new-person form's Save: its checks in order, the rows it writes, and
// what a refused write, a double tap and a closed page do.
#include "people_new_fixture.h"

#include "core/async.h"
#include "support/dialog_checks.h"
#include "support/database_gate.h"
#include "support/signal_watch.h"
#include "sync/sync_service.h"
#include "ui/components/result_sheet.h"
#include "ui/components/snack_bar.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

class SaveTest : public PeopleNewTest
{
protected:
    CreateNewPersonWidget *openFilledForm()
    {
        CreateNewPersonWidget *form = openForm(7);
        if (!form)
            return nullptr;
        // Shortens the success sheet's time so a save reaches its way out quickly; tests that need
        // the sheet to stay longer raise it again after this call.
        form->model()->successSeconds = 0.05;
        // Names go in lower case, and the saved rows hold them capitalised, so "ann" and "lee" are
        // stored as "Ann" and "Lee".
        type(form, "FirstName", QStringLiteral("ann"));
        type(form, "LastName", QStringLiteral("lee"));
        type(form, "Email", QStringLiteral("ann@example.com"));
        type(form, "Mobile", QStringLiteral("07123456789"));
        // With a valid e-mail and mobile and no prospect or emergency fields, the filled form
        // passes every check and Save goes on to write.
        choose(form, "PersonType", QStringLiteral("Student"));
        return form;
    }

    void tapSave(CreateNewPersonWidget *form) { QTest::mouseClick(child<QWidget>(form, "Save"), Qt::LeftButton); }

    // Taps Save and waits until the form has gone.
    void saveAndLeave(CreateNewPersonWidget *form)
    {
        tapSave(form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == QLatin1String("Home"); }, 5000));
    }

    // Waits up to three seconds for the dialog to exist and be shown. On a timeout the failed
    // expectation is recorded and the last lookup is returned, which may be null or a hidden
    // dialog.
    TesselDialog *missingFields(CreateNewPersonWidget *form)
    {
        TesselDialog *box = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (box = child<TesselDialog>(form, "MissingFields")) && box->isVisible(); }, 3000));
        return box;
    }

    // One sum over the four tables Save writes, so a zero shows that no part of a stopped or
    // refused save was kept.
    qint64 rowsWritten()
    {
        return count("SELECT (SELECT COUNT(*) FROM Person) + (SELECT COUNT(*) FROM PersonNew) "
                     "+ (SELECT COUNT(*) FROM EmergencyContact) + (SELECT COUNT(*) FROM MedicalCondition)");
    }
};

// What Save's checks answer for the texts and choices of one form.
struct CheckCase
{
    // Printed as the case's name when a test fails.
    const char *label;
    NewPersonTexts texts;
    // The same value a form with "Student" chosen stores as RoleId; asProspect replaces it.
    qint64 personType = 14;
    // Empty means nothing chosen in that dropdown; a prospect stops unless both source and stage
    // are set.
    std::optional<qint64> source;
    std::optional<qint64> stage;
    // "none" means no relationship chosen; any other value counts as part of an emergency contact.
    QString relationship = QStringLiteral("none");
    // Where checkForSave is expected to stop; None means every check passed.
    CreateNewPersonModel::SaveStop stop = CreateNewPersonModel::SaveStop::None;
    QString emailError;
    QString mobileError;
    QString emergencyMobileError;
    // Expected when either name error is set, which the table shows alongside FieldMessages as
    // well as with MissingName.
    bool nameMissing = false;
};
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.label;
}

// The names default to a valid pair, so only cases that pass an empty name reach the name check.
NewPersonTexts texts(QString email, QString mobile, QString contactName = {}, QString contactMobile = {},
    QString first = QStringLiteral("Ann"), QString last = QStringLiteral("Lee"))
{
    NewPersonTexts t;
    t.firstName = first;
    t.lastName = last;
    t.email = email;
    t.mobile = mobile;
    t.contactName = contactName;
    t.contactMobile = contactMobile;
    return t;
}

// Leaves type, source, stage and relationship at their defaults; the helpers further down change
// them on a copy.
CheckCase check(const char *label, NewPersonTexts t, CreateNewPersonModel::SaveStop stop, QString email = {},
    QString mobile = {}, QString emergency = {})
{
    CheckCase c;
    c.label = label;
    c.texts = t;
    c.stop = stop;
    c.emailError = email;
    c.mobileError = mobile;
    c.emergencyMobileError = emergency;
    return c;
}

using Stop = CreateNewPersonModel::SaveStop;
const QString kEither = QStringLiteral("Either email or mobile number is required");
const QString kBadEmail = QStringLiteral("Invalid email");
const QString kBadMobile = QStringLiteral("Invalid mobile number");
const QString kBadEmergency = QStringLiteral("Invalid emergency mobile");

class SaveChecksTest : public PeopleNewTest, public ::testing::WithParamInterface<CheckCase>
{
};

// Calls checkForSave on the model directly, without tapping Save, and compares the stop with every
// message it leaves behind.
TEST_P(SaveChecksTest, StopsAtTheFirstFailedCheckWithItsMessages)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    CreateNewPersonModel *m = form->model();
    const CheckCase &c = GetParam();
    // The dropdown values are set straight on the model's controllers, not chosen through the
    // widgets.
    m->drpPersonTypeValueController->setValue(c.personType);
    m->drpSourceValueController->setValue(c.source);
    m->drpStageValueController->setValue(c.stage);
    m->relationShipSelectValueController->setValue(c.relationship);
    // runSync waits for the asynchronous check to produce its stop.
    EXPECT_EQ(runSync(m->checkForSave(c.texts)), c.stop);
    // The e-mail and mobile messages live in the app state, while the emergency mobile message
    // lives in the model.
    EXPECT_EQ(FFAppState::instance().emailError, c.emailError);
    EXPECT_EQ(FFAppState::instance().mobileError, c.mobileError);
    EXPECT_EQ(m->emergencyMobileError, c.emergencyMobileError);
    EXPECT_EQ(m->lastNameError.has_value() || m->firstNameError.has_value(), c.nameMissing);
}

// Each helper takes its case by value and returns the changed copy, so they nest inside the table
// below.
CheckCase withNameMissing(CheckCase c)
{
    c.nameMissing = true;
    return c;
}
CheckCase asProspect(CheckCase c, std::optional<qint64> source, std::optional<qint64> stage)
{
    c.personType = 16;
    c.source = source;
    c.stage = stage;
    return c;
}
CheckCase withRelationship(CheckCase c, QString relationship)
{
    c.relationship = relationship;
    return c;
}

// The table fixes the order of the checks: field messages come before the missing-name stop, and
// the prospect check comes before the emergency contact check. Here a mobile passes as 0 and ten
// digits, +44 and ten digits, or with one hyphen after its fifth character, and fails with a
// blank, a newline, parentheses or nine digits. Cases are named by index because their labels hold
// blanks.
INSTANTIATE_TEST_SUITE_P(Checks, SaveChecksTest,
    ::testing::Values(check("both empty", texts({}, {}), Stop::FieldMessages, kEither, kEither),
        check("0 and ten digits", texts({}, "07123456789"), Stop::None),
        check("+44 and ten digits", texts({}, "+447123456789"), Stop::None),
        check("0, four digits, hyphen, six", texts({}, "07123-456789"), Stop::None),
        check("0 and nine digits", texts({}, "012345678 9"), Stop::FieldMessages, {}, kBadMobile),
        check("blank between groups", texts({}, "07123 456789"), Stop::FieldMessages, {}, kBadMobile),
        check("mobile with a trailing newline", texts({}, "07123456789\n"), Stop::FieldMessages, {}, kBadMobile),
        check("mobile with parentheses", texts({}, "(07123)456789"), Stop::FieldMessages, {}, kBadMobile),
        check("good e-mail only", texts("ann@example.com", {}), Stop::None),
        check("e-mail without a domain", texts("ann@example", {}), Stop::FieldMessages, kBadEmail),
        check("e-mail with a trailing newline", texts("ann@example.com\n", {}), Stop::FieldMessages, kBadEmail),
        check("e-mail with a blank", texts("ann @example.com", "07123456789"), Stop::FieldMessages, kBadEmail),
        check("both invalid", texts("x", "123"), Stop::FieldMessages, kBadEmail, kBadMobile),
        withNameMissing(check("bad emergency mobile and no last name",
            texts({}, "07123456789", "Jo", "0712", "Ann", ""), Stop::FieldMessages, {}, {}, kBadEmergency)),
        check("emergency mobile with a trailing newline", texts({}, "07123456789", "Jo", "07123456789\n"),
            Stop::FieldMessages, {}, {}, kBadEmergency),
        withNameMissing(check("no first name", texts({}, "07123456789", {}, {}, "", "Lee"), Stop::MissingName)),
        withNameMissing(
            check("no names and no contact", texts({}, {}, {}, {}, "", ""), Stop::FieldMessages, kEither, kEither)),
        asProspect(check("prospect with source, no stage", texts({}, "07123456789"), Stop::ProspectIncomplete), 1,
            std::nullopt),
        asProspect(check("prospect with stage, no source", texts({}, "07123456789"), Stop::ProspectIncomplete),
            std::nullopt, 5),
        asProspect(check("prospect with both", texts({}, "07123456789"), Stop::None), 1, 5),
        check("student with neither", texts({}, "07123456789"), Stop::None),
        withRelationship(
            check("only a relationship", texts({}, "07123456789"), Stop::EmergencyContactIncomplete), "Friend"),
        check("a contact without mobile", texts({}, "07123456789", "Jo"), Stop::EmergencyContactIncomplete),
        withRelationship(
            check("a whole contact", texts({}, "07123456789", "Jo", "07987654321"), Stop::None), "Sibling"),
        withRelationship(asProspect(check("prospect dialog before contact dialog", texts({}, "07123456789"),
                                        Stop::ProspectIncomplete),
                             std::nullopt, std::nullopt),
            "Friend")),
    [](const auto &info) { return std::to_string(info.index); });

// Nothing goes into e-mail or mobile, so both get the either-or message, while the four-digit
// emergency mobile and the missing last name add their own.
TEST_F(SaveTest, MessagesShowUnderTheirFieldsAndNothingIsWritten)
{
    CreateNewPersonWidget *form = openForm(7);
    ASSERT_NE(form, nullptr);
    type(form, "EmergencyContactName", QStringLiteral("jo"));
    type(form, "EmergencyMobile", QStringLiteral("0712"));
    type(form, "FirstName", QStringLiteral("ann"));
    tapSave(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text(form, "EmailError").isEmpty(); }, 3000));
    EXPECT_EQ(text(form, "EmailError"), kEither);
    EXPECT_EQ(text(form, "MobileError"), kEither);
    EXPECT_EQ(text(form, "EmergencyMobileError"), kBadEmergency);
    EXPECT_EQ(text(form, "LastNameError"), QStringLiteral("Field is required"));
    // A first name was typed, so its message stays empty while the last name's shows.
    EXPECT_EQ(text(form, "FirstNameError"), QString());
    EXPECT_TRUE(child<QLineEdit>(form, "Email")->property("errorShown").toBool());
    // Field messages show without the missing-fields dialog ever being created.
    EXPECT_EQ(child<TesselDialog>(form, "MissingFields"), nullptr);
    // The messages stay while fields are edited, until the next Save.
    type(form, "Email", QStringLiteral("ann@example.com"));
    EXPECT_EQ(text(form, "EmailError"), kEither);
    // The edit above changed no message, and Save has not run again, so nothing is stored and the
    // form stays open.
    EXPECT_EQ(rowsWritten(), 0);
    EXPECT_EQ(m_router->currentRouteName(), QStringLiteral("CreateNewPerson"));
}

// A prospect with a source but no stage stops at the missing-fields dialog.
TEST_F(SaveTest, TheProspectDialogStopsTheSave)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    choose(form, "PersonType", QStringLiteral("Prospect"));
    choose(form, "ProspectSource", QStringLiteral("Leaflet"));
    tapSave(form);
    TesselDialog *box = missingFields(form);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Missing Fields"));
    EXPECT_TRUE(showsTitleInside(box, QStringLiteral("Missing Fields")));
    EXPECT_EQ(box->text(), QStringLiteral("Prospects need a source and stage to be set."));
    QTest::mouseClick(child<QWidget>(box, "MissingFieldsOk"), Qt::LeftButton);
    // Closing the dialog ends the save: the button leaves its loading state with nothing written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child<FFButtonWidget>(form, "Save")->loading(); }, 3000));
    EXPECT_EQ(rowsWritten(), 0);
    // The field still holds the capitalised name, so the stop kept what was entered.
    EXPECT_EQ(text(form, "FirstName"), QStringLiteral("Ann"));
}

// A relationship without a contact name or mobile makes the contact incomplete.
TEST_F(SaveTest, TheEmergencyContactDialogStopsTheSave)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    choose(form, "Relationship", QStringLiteral("Friend"));
    tapSave(form);
    TesselDialog *box = missingFields(form);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(),
        QStringLiteral("When an emergency contact is added, name, mobile and relationship must be filled in."));
    QTest::mouseClick(child<QWidget>(box, "MissingFieldsOk"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child<FFButtonWidget>(form, "Save")->loading(); }, 3000));
    EXPECT_EQ(rowsWritten(), 0);
}

// The earlier local rows sit at -3 and -1, and the new person and contact take -4 and -2, one
// below each table's existing local id.
TEST_F(SaveTest, SavesThePersonAndItsRowsUnderLocalIdsForTheNextSync)
{
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
         "SyncComplete) VALUES (-3, 14, 1, 'Old', 'Local', 1, 0, 0, 0)");
    exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Phone, SyncComplete) "
         "VALUES (-1, -3, 'Old Contact', '07000000000', 0)");
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    choose(form, "PersonType", QStringLiteral("Prospect"));
    choose(form, "ProspectSource", QStringLiteral("Leaflet"));
    choose(form, "ProspectStage", QStringLiteral("Trial"));
    choose(form, "Gender", QStringLiteral("Female"));
    choose(form, "MedicalConditions", QStringLiteral("Asthma"));
    choose(form, "MedicalConditions", QStringLiteral("Epilepsy"));
    choose(form, "MedicalConditions", QStringLiteral("Diabetes"));
    // Both boxes start unticked, and clicking them stores 1 in EmailOptIn and PhotoConsent, while
    // PhoneOptIn stays 0.
    child<QCheckBox>(form, "EmailOptIn")->click();
    child<QCheckBox>(form, "MediaConsent")->click();
    type(form, "EmergencyContactName", QStringLiteral("jo lee"));
    // The hyphen is kept in the stored emergency phone.
    type(form, "EmergencyMobile", QStringLiteral("07987-654321"));
    choose(form, "Relationship", QStringLiteral("Parent/Guardian"));
    answerPicker(form, QDate(2001, 3, 3));
    QPointer<CreateNewPersonModel> model = form->model();
    // Cleared here so that the empty request list below shows Save itself sent nothing.
    server.clearRequests();
    saveAndLeave(form);

    const QVariantList person = row("SELECT PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, "
                                    "EmailOptIn, Phone, PhoneOptIn, AgreementNo IS NULL, DateAdded, DateLeft, "
                                    "Source, Status, ImageUrl IS NULL, PhotoConsent, MissedPayment, SyncComplete "
                                    "FROM Person WHERE PersonId = -4");
    // The source's text goes into Person.Source, while PersonNew holds the ids of the chosen
    // source and stage.
    EXPECT_EQ(person,
        QVariantList({ -4, 16, "Ann", "Lee", "2001-03-03", 2, "ann@example.com", 1, "07123456789", 0, 1, "2024-06-10",
            "", "Leaflet", 1, 1, 1, 0, 0 }));
    EXPECT_EQ(row("SELECT ClientId, SourceId, StageId FROM PersonNew WHERE PersonId = -4"), QVariantList({ 7, 2, 6 }));
    // The contact name is capitalised word by word, so "jo lee" becomes "Jo Lee".
    EXPECT_EQ(row("SELECT EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete "
                  "FROM EmergencyContact WHERE PersonId = -4"),
        QVariantList({ -2, -4, "Jo Lee", "Parent/Guardian", "07987-654321", 0 }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MedicalCondition WHERE PersonId = -4 AND SyncComplete = 0 "
                    "AND MedicalId IN (31, 32, 33)"),
        3);
    // The earlier local person stays beside the new one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 2);

    // Save itself asks the server for nothing; the next sync uploads the person once.
    EXPECT_TRUE(server.requests().isEmpty());
    runSync(backgroundSync(1));
    const auto posts = server.requestsTo("POST", "/api/person");
    // The earlier local person has no PersonNew row and so does not go up.
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
    EXPECT_EQ(body.value("firstName").toString(), QStringLiteral("Ann"));
    EXPECT_EQ(body.value("clientId").toInt(), 7);
}

struct DateCase
{
    const char *label;
    std::optional<QDate> picked; // none: the picker is not used
    // Opens the picker and closes it without a date before any pick is made.
    bool dismissFirst = false;
    // The clock's time when Save is tapped.
    QDateTime savedAt;
    // The expected DateOfBirth: a null QVariant is SQL NULL, and an empty QString is stored empty
    // text.
    QVariant stored;
};
void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << c.label;
}

class DateOfBirthTest : public SaveTest, public ::testing::WithParamInterface<DateCase>
{
};

// No earlier rows exist here, so the new person is -1.
TEST_P(DateOfBirthTest, StoresTheDateOfBirthByTheFormsRule)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    if (GetParam().dismissFirst)
        answerPicker(form, std::nullopt);
    if (GetParam().picked)
        answerPicker(form, GetParam().picked);
    // Set after the picker, so only Save's reading of the clock moves.
    clock.set(GetParam().savedAt);
    saveAndLeave(form);
    EXPECT_EQ(scalar("SELECT DateOfBirth FROM Person WHERE PersonId = -1"), GetParam().stored);
}

const QDateTime kOpened(QDate(2024, 6, 10), QTime(15, 30));
// With no pick, or with a pick equal to the clock's day, the column stays NULL, even when the save
// comes after midnight. A dismissed picker with no pick stores an empty string, and any other date
// is stored as year-month-day.
INSTANTIATE_TEST_SUITE_P(Dates, DateOfBirthTest,
    ::testing::Values(DateCase { "no pick", std::nullopt, false, kOpened, QVariant() },
        DateCase { "no pick, saved after midnight", std::nullopt, false, QDateTime(QDate(2024, 6, 11), QTime(0, 5)),
            QVariant() },
        DateCase { "today picked", QDate(2024, 6, 10), false, kOpened, QVariant() },
        DateCase { "3 March 2001", QDate(2001, 3, 3), false, kOpened, QVariant(QStringLiteral("2001-03-03")) },
        DateCase { "dismissed before any pick", std::nullopt, true, kOpened, QVariant(QString()) }),
    [](const auto &info) { return std::to_string(info.index); });

// Source holds a single blank rather than NULL, and the PersonNew row holds NULL source and stage
// ids.
TEST_F(SaveTest, AStudentWithoutSourceOrContactGetsABlankSourceAndNoContact)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    saveAndLeave(form);
    EXPECT_EQ(row("SELECT RoleId, Source, Email FROM Person WHERE PersonId = -1"),
        QVariantList({ 14, " ", "ann@example.com" }));
    EXPECT_EQ(row("SELECT ClientId, SourceId IS NULL, StageId IS NULL FROM PersonNew WHERE PersonId = -1"),
        QVariantList({ 7, 1, 1 }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmergencyContact"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MedicalCondition"), 0);
}

// A trigger refuses every MedicalCondition insert. Because rowsWritten stays 0, the person and
// contact rows of the same save are not kept either.
TEST_F(SaveTest, ARefusedWriteStoresNothingShowsWhyAndASecondSaveWritesEverything)
{
    exec("CREATE TRIGGER refuse_medical BEFORE INSERT ON MedicalCondition BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    choose(form, "MedicalConditions", QStringLiteral("Asthma"));
    choose(form, "MedicalConditions", QStringLiteral("Diabetes"));
    type(form, "EmergencyContactName", QStringLiteral("jo"));
    type(form, "EmergencyMobile", QStringLiteral("07987654321"));
    choose(form, "Relationship", QStringLiteral("Friend"));
    int sheets = 0;
    // Counts the result sheets opened while the watch runs; stop() ends the count.
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *) { ++sheets; });
    tapSave(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !currentSnackBarText(form).isEmpty(); }, 3000));
    EXPECT_EQ(currentSnackBarText(form),
        QStringLiteral("The new person could not be saved. Nothing was stored; please try again."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child<FFButtonWidget>(form, "Save")->loading(); }, 3000));
    // A refused save shows no success sheet.
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(rowsWritten(), 0);
    // The model's medicalConditionIndex is back at 0 for the retry.
    EXPECT_EQ(form->model()->medicalConditionIndex, 0);
    EXPECT_EQ(m_router->currentRouteName(), QStringLiteral("CreateNewPerson"));
    EXPECT_EQ(text(form, "FirstName"), QStringLiteral("Ann"));
    // No error report may carry the person's name.
    for (const ErrorReport &r : reports)
        EXPECT_FALSE(r.message.contains(QStringLiteral("Ann"))) << r.message.toStdString();

    exec("DROP TRIGGER refuse_medical");
    // The retry on the same form writes everything under -1, so the refused save used up no ids.
    saveAndLeave(form);
    watch.stop();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person WHERE PersonId = -1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmergencyContact WHERE EmergencyContactId = -1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MedicalCondition WHERE PersonId = -1"), 2);
}

// Two taps and a direct save() call arrive while the first save runs.
TEST_F(SaveTest, ADoubleTapSavesOnePersonAndLeavesOnce)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    // A longer sheet time keeps the first save busy while the other two arrive.
    form->model()->successSeconds = 0.2;
    QPointer<CreateNewPersonWidget> alive(form);
    int sheets = 0;
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *) { ++sheets; });
    tapSave(form);
    tapSave(form);
    // Starts the save without waiting on it; the label names it in any report.
    fireAndForget(form->save(), QStringLiteral("second save"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == QLatin1String("Home"); }, 5000));
    // With the form gone every save stops at its next step; the steps still queued have answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    // Waits for queued database work so the row count is final.
    settleDatabase();
    watch.stop();
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1);
    // Only Home remains, so the form left once and pushed nothing.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList({ "Home" }));
}

TEST_F(SaveTest, ATapOutsideTheSheetClosesItEarlyAndTheFormStillLeavesOnce)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    // Long enough for an early close to be seen before the sheet's own time ends.
    form->model()->successSeconds = 0.3;
    QPointer<ResultSheet> sheet;
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *s) { sheet = s; });
    tapSave(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isNull(); }, 3000));
    // The click lands at the sheet's top-left corner.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 1000));
    // Closing the sheet does not leave the form by itself; the save still leaves it afterwards.
    EXPECT_EQ(m_router->currentRouteName(), QStringLiteral("CreateNewPerson"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == QLatin1String("Home"); }, 3000));
    watch.stop();
    // The form was popped once, leaving only Home.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList({ "Home" }));
}

TEST_F(SaveTest, AFormClosedDuringTheSheetNavigatesNoMore)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    form->model()->successSeconds = 0.2;
    QPointer<ResultSheet> sheet;
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *s) { sheet = s; });
    tapSave(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isNull(); }, 3000));
    watch.stop();
    // Watched from here on, so the count covers only this save's end.
    QSignalSpy finished(form, &CreateNewPersonWidget::saveFinished);
    // Another page comes over the form while its sheet shows.
    m_router->push(QStringLiteral("PersonDetails"));
    // The save ends after the sheet's time; its way out, if any, follows at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    // The covering page stays on top with the form beneath it, so the save did no navigation.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList({ "Home", "CreateNewPerson", "PersonDetails" }));
    // Once the save ends, the sheet is gone or hidden.
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1);
}

// The form goes while its save waits on the database: the person it issued
// is written, and nothing of the form runs after (no sheet, no way out).
TEST_F(SaveTest, AFormGoneDuringTheWriteShowsNothingAfterIt)
{
    CreateNewPersonWidget *form = openFilledForm();
    ASSERT_NE(form, nullptr);
    QPointer<CreateNewPersonWidget> alive(form);
    int sheets = 0;
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *) { ++sheets; });
    // The gate holds the save's database work until the gate is reset.
    auto gate = std::make_unique<DatabaseGate>();
    tapSave(form);
    // The form is closed while its save waits at the gate.
    m_router->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 3000));
    // Releasing the gate lets the queued write finish after the form is gone.
    gate.reset();
    settleDatabase();
    watch.stop();
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1);
    EXPECT_EQ(m_router->stackRouteNames(), QStringList({ "Home" }));
}
