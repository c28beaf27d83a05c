/*
 * Drives the person details page end to end on top of the PeopleTest fixture. Each test writes
 * rows into the local tables with person, contact and exec, then opens the page by route name with
 * personId and clientId. It waits for the load and then reads panel titles and the texts a panel
 * shows once opened. Link buttons are checked through what lands in links.opened, navigation
 * through m_router, and live updates by changing rows and calling FFAppState::instance().update().
 * A last test calls contactLink directly.
 */
#include "people_fixture.h"

#include "ui/components/shrink_label.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"
#include "ui/pages/people/person_details_widget.h"
#include "support/gui/placeholder_page.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QSignalSpy>

namespace {
// Route parameters are passed as text, so both ids go through QString::number; -1 becomes "-1".
FFQueryParams recordParams(qint64 personId, qint64 clientId)
{
    return { { QStringLiteral("personId"), QString::number(personId) },
        { QStringLiteral("clientId"), QString::number(clientId) } };
}
}

class PersonDetailsTest : public PeopleTest
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. Callers must therefore check for nullptr themselves, as each test does with
    // ASSERT_NE. The wait covers both the load finishing and the record being shown, up to 5
    // seconds. flush then lets the pending events settle before anything is read.
    PersonDetailsWidget *openRecord(qint64 personId, qint64 clientId = 5)
    {
        openWindow(QStringLiteral("PersonDetails"), recordParams(personId, clientId));
        auto *w = page<PersonDetailsWidget>();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->loaded() && w->showsRecord(); }, 5000));
        flush();
        return w;
    }

    // Opens a panel only when it is shut, because a tap on an open header closes it again (see the
    // end of the first test). Tests read the same panel more than once, and the notification test
    // reads one inside a wait loop.
    static QStringList opened(PersonDetailsWidget *w, const QString &panel)
    {
        RecordPanel *p = w->panel(panel);
        if (!p->isOpen())
            openPanel(p);
        return p->bodyTexts();
    }

    // A student with a row in every list.
    void fullStudent()
    {
        // Fixture student 1234 with status 1, date of birth 2012-03-09, agreement DD-77 and
        // consent 1. The rows below give the counts the titles expect: 1 medical, 2 packages, 1
        // lesson, 1 grade, 2 tags, 2 licences and 1 contact.
        person(1234, "Ada", "Lovelace", "2012-03-09", 14, 1, "DD-77", 1);
        exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (5, 3, 'Asthma')");
        exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (1234, 3, 1)");
        // Ids run Gold then Alpha, but the panel is expected to list Alpha first, so the list is
        // ordered by name rather than id. The tags follow the same pattern.
        exec("INSERT INTO Package (PackageId, Name) VALUES (1, 'Gold'), (2, 'Alpha')");
        exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1234, 1), (1234, 2)");
        exec("INSERT INTO SessionPerson (SessionId, PersonId, SyncComplete) VALUES (100, 1234, 1)");
        // 2026-03-09 is a Monday, which is why the lesson line starts "Mon". The Time text is
        // shown unchanged.
        exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, LocationId, Time, Name, ClientId, "
             "Capacity, IsOpen, SyncComplete, BookingCondition) "
             "VALUES (100, '2026-03-09', 2, 1, '17:00 - 18:00', 'Junior Class', 5, NULL, 1, 1, 1)");
        exec("INSERT INTO Grade (PersonId, GradeId, Description, Style) VALUES (1234, 1, 'Yellow', 'Karate')");
        exec("INSERT INTO Tag (PersonId, Description, Colour) VALUES (1234, 'Leader', '#2'), (1234, 'Cadet', '#1')");
        // A NULL expiry date still gives a line, shown with empty brackets as "Membership ()".
        exec("INSERT INTO Licence (PersonId, Description, ExpiryDate) VALUES (1234, 'Insurance', '2027-01-31'), "
             "(1234, 'Membership', NULL)");
        contact(1, 1234, "Mary Lovelace", "Mother", "07700 900001");
    }
};

TEST_F(PersonDetailsTest, EveryPanelShowsTheFixturePerson)
{
    fullStudent();
    PersonDetailsWidget *w = openRecord(1234);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<ShrinkLabel *>(QStringLiteral("RecordName"))->text(), "Ada Lovelace");
    EXPECT_TRUE(w->findChild<ConsentGivenWidget *>()->consent());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("ConsentText"))->text(), "    Photo/Video Consent");

    // Every panel starts shut. Each title carries its row count in brackets except Student
    // Details, which has none.
    const QList<QPair<QString, QString>> titles { { "PanelMedical", "Medical Conditions (1)" },
        { "PanelDetails", "Student Details" }, { "PanelPackages", "Packages (2)" }, { "PanelLessons", "Lessons (1)" },
        { "PanelGrades", "Styles & Grades (1)" }, { "PanelTags", "Tags & Flags (2)" },
        { "PanelLicences", "Memberships/Licence (2)" }, { "PanelContacts", "Emergency Contacts (1)" } };
    for (const auto &[name, title] : titles) {
        EXPECT_EQ(w->panel(name)->title(), title) << name.toStdString();
        EXPECT_FALSE(w->panel(name)->isOpen()) << name.toStdString();
    }
    EXPECT_EQ(opened(w, "PanelMedical"), QStringList { "Asthma" });
    // Dates are shown as dd/MM/yyyy, so 2012-03-09 becomes 09/03/2012.
    EXPECT_EQ(opened(w, "PanelDetails"),
        (QStringList { "Status: ", "Active", "DOB: ", "09/03/2012", "Agreement No: ", "DD-77" }));
    EXPECT_EQ(opened(w, "PanelPackages"), (QStringList { "Alpha", "Gold" }));
    EXPECT_EQ(opened(w, "PanelLessons"), QStringList { "Mon 17:00 - 18:00 Junior Class" });
    EXPECT_EQ(opened(w, "PanelGrades"), QStringList { "Yellow (Karate)" });
    EXPECT_EQ(opened(w, "PanelTags"), (QStringList { "Cadet", "Leader" }));
    EXPECT_EQ(opened(w, "PanelLicences"), (QStringList { "Insurance (31/01/2027)", "Membership ()" }));
    EXPECT_EQ(opened(w, "PanelContacts"), (QStringList { "Mary Lovelace (Mother)", "07700 900001" }));

    // A tap on an open header closes it again.
    EXPECT_TRUE(w->panel("PanelTags")->isOpen());
    QTest::mouseClick(w->panel("PanelTags")->findChild<QWidget *>("PanelTagsHeader"), Qt::LeftButton);
    EXPECT_FALSE(w->panel("PanelTags")->isOpen());
}

TEST_F(PersonDetailsTest, AStudentWithoutRowsShowsTheEmptyTexts)
{
    // With no DOB, no agreement and no other rows, every list panel must show its empty text under
    // a "(0)" title.
    person(7, "Bob", "Brown", QVariant(), 14, 1, QVariant(), 0);
    PersonDetailsWidget *w = openRecord(7);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->findChild<ConsentGivenWidget *>()->consent());
    const QList<QPair<QString, QString>> cases { { "PanelMedical", "No medical conditions found." },
        { "PanelPackages", "No packages found." }, { "PanelLessons", "No lessons found." },
        { "PanelGrades", "No styles and grades found." }, { "PanelTags", "No tags and flags found." },
        { "PanelLicences", "No memberships or licences found." }, { "PanelContacts", "No emergency contacts found." } };
    for (const auto &[name, empty] : cases) {
        EXPECT_TRUE(w->panel(name)->title().endsWith(" (0)")) << name.toStdString();
        EXPECT_EQ(opened(w, name), QStringList { empty }) << name.toStdString();
    }
    // A missing DOB is shown as " - ", and the Agreement No pair is left out entirely rather than
    // shown empty.
    EXPECT_EQ(opened(w, "PanelDetails"), (QStringList { "Status: ", "Active", "DOB: ", " - " }));
}

// One Person row's variable columns with the Student Details lines and consent state they must
// produce. QVariant fields allow NULL.
struct DetailsCase
{
    const char *label;
    qint64 status;
    QVariant dob;
    QVariant agreement;
    // In the cases below only 1 is expected to show consent; both 0 and 2 show none.
    qint64 consent;
    QStringList lines;
    bool thumbsUp;
};

void PrintTo(const DetailsCase &c, std::ostream *os)
{
    *os << c.label;
}

// Combines the details fixture with gtest parameters so each DetailsCase runs against a freshly
// opened page.
class StudentDetails : public PersonDetailsTest, public ::testing::WithParamInterface<DetailsCase>
{
};

TEST_P(StudentDetails, LinesFollowTheRow)
{
    const DetailsCase &c = GetParam();
    person(8, "Cy", "Text", c.dob, 14, c.status, c.agreement, c.consent);
    PersonDetailsWidget *w = openRecord(8);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened(w, "PanelDetails"), c.lines);
    EXPECT_EQ(w->findChild<ConsentGivenWidget *>()->consent(), c.thumbsUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, StudentDetails,
    ::testing::Values(DetailsCase { "Cancelled", 2, "2012-03-09", QVariant(), 1,
                          { "Status: ", "Cancelled", "DOB: ", "09/03/2012" }, true },
        DetailsCase { "UnknownStatus", 19, QVariant(), QString(), 0, { "Status: ", "Unknown", "DOB: ", " - " }, false },
        DetailsCase { "UnparsableDob", 3, "someday", QString("1234"), 2,
            { "Status: ", "Suspended", "DOB: ", " - ", "Agreement No: ", "1234" }, false }),
    [](const auto &info) { return std::string(info.param.label); });

// The record link joins kKelvoRoot, the Details.aspx path and the expectedCipher of both ids. The
// opened link is compared as a QUrl, so both sides go through the same parsing.
TEST_F(PersonDetailsTest, RecordLinkCarriesBothCiphersUnencoded)
{
    person(1234, "Ada", "Lovelace", QVariant(), 14, 1, QVariant(), 0);
    PersonDetailsWidget *w = openRecord(1234, 5);
    ASSERT_NE(w, nullptr);
    const QString expected
        = kKelvoRoot + "/Site/Students/Details.aspx?Id=" + expectedCipher(1234) + "&ClientId=" + expectedCipher(5);
    ASSERT_EQ(w->model()->recordUrl, expected);
    auto *button = w->findChild<QAbstractButton *>(QStringLiteral("OpenRecordInKelvo"));
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The button opens its link asynchronously, so the test waits for links.opened to fill.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !links.opened.isEmpty(); }, 2000));
    EXPECT_EQ(QUrl(links.opened.constFirst()), QUrl(expected));
}

TEST_F(PersonDetailsTest, ALocalPersonGetsALinkOfItsNegativeId)
{
    person(-1, "New", "Person", QVariant(), 14, 1, QVariant(), 0);
    // Runs the model alone, with no widget, to show that a negative, device-local id still gets a
    // record link.
    PersonDetailsModel model(-1, 5);
    model.init(nullptr);
    ASSERT_EQ(runSync(model.load()), PersonDetailsModel::Load::loaded);
    EXPECT_EQ(model.recordUrl,
        kKelvoRoot + "/Site/Students/Details.aspx?Id=" + expectedCipher(-1) + "&ClientId=" + expectedCipher(5));
}

TEST_F(PersonDetailsTest, WithoutALinkKeyTheListsStillLoad)
{
    // With the link key cleared, recordUrl must stay empty, but the list panels still load
    // (Packages (2)).
    InstallationSettings::instance().kelvoLinkKey.clear();
    fullStudent();
    PersonDetailsWidget *w = openRecord(1234);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->model()->recordUrl.has_value());
    EXPECT_EQ(w->panel("PanelPackages")->title(), "Packages (2)");
    auto *button = w->findChild<FFButtonWidget *>(QStringLiteral("OpenRecordInKelvo"));
    ASSERT_NE(button, nullptr);
    // Nothing can be waited for in links.opened when no link is expected, so the test waits for
    // the button's actionFinished instead. After that it checks that no link was opened.
    QSignalSpy finished(button, &FFButtonWidget::actionFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    // A link would be opened by the button's action, which has run to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_TRUE(links.opened.isEmpty());
}

// One emergency contact phone value, with the two panel lines and the tel/sms links it must
// produce.
struct PhoneCase
{
    const char *label;
    QVariant phone;
    const char *firstLine;
    const char *shown;
    QStringList links;
};

void PrintTo(const PhoneCase &c, std::ostream *os)
{
    *os << c.label;
}

class ContactLinks : public PersonDetailsTest, public ::testing::WithParamInterface<PhoneCase>
{
};

// Both buttons are clicked and the test waits for both actions to finish. links.opened is then
// expected in click order, call first and text second.
TEST_P(ContactLinks, CallAndTextOpenTheNumber)
{
    person(9, "Di", "Dee", QVariant(), 14, 1, QVariant(), 0);
    contact(1, 9, "Eve Dee", "Aunt", GetParam().phone);
    PersonDetailsWidget *w = openRecord(9);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened(w, "PanelContacts"), (QStringList { GetParam().firstLine, GetParam().shown }));
    auto *call = w->findChild<TesselIconButton *>(QStringLiteral("ContactCall"));
    auto *text = w->findChild<TesselIconButton *>(QStringLiteral("ContactText"));
    ASSERT_TRUE(call && text);
    QSignalSpy called(call, &TesselIconButton::actionFinished);
    QSignalSpy texted(text, &TesselIconButton::actionFinished);
    QTest::mouseClick(call, Qt::LeftButton);
    QTest::mouseClick(text, Qt::LeftButton);
    // Each link is opened by its button's action; both have run to their ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return called.count() == 1 && texted.count() == 1; }, 5000));
    EXPECT_EQ(links.opened, GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactLinks,
    ::testing::Values(PhoneCase { "WithBlank", "07700 900001", "Eve Dee (Aunt)", "07700 900001",
                          { "tel:07700%20900001", "sms:07700%20900001" } },
        PhoneCase { "Empty", QString(""), "Eve Dee (Aunt)", "0", { "tel:", "sms:" } }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PersonDetailsTest, ThePayerStandsInForMissingContacts)
{
    // The student has agreement 5678 and no contact rows. The Agreement row's payer then fills the
    // Emergency Contacts panel, labelled "(Payer)" with the payer's mobile.
    person(10, "Fay", "Pay", QVariant(), 14, 1, "5678", 0);
    exec("INSERT INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, PayerEmail) "
         "VALUES ('5678', '2024-01-01', 'Byron', 'Pay', '07700900002', 'b@example.test')");
    PersonDetailsWidget *w = openRecord(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened(w, "PanelContacts"), (QStringList { "Byron Pay (Payer)", "07700900002" }));
}

TEST_F(PersonDetailsTest, ANotificationRereadsTheRowButNotTheLists)
{
    fullStudent();
    PersonDetailsWidget *w = openRecord(1234);
    ASSERT_NE(w, nullptr);
    // The Person row and a third tag are changed behind the open page. After update, the name and
    // status (2, Cancelled) must follow, while the Tags title stays at (2).
    exec("UPDATE Person SET FirstName = 'Augusta', Status = 2 WHERE PersonId = 1234");
    exec("INSERT INTO Tag (PersonId, Description, Colour) VALUES (1234, 'New', '#3')");
    FFAppState::instance().update();
    // The reread is asynchronous, so the wait is on the new name appearing, up to 2 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->findChild<ShrinkLabel *>(QStringLiteral("RecordName"))->text() == "Augusta Lovelace"; }, 2000));
    EXPECT_EQ(opened(w, "PanelDetails").value(1), "Cancelled");
    EXPECT_EQ(w->panel("PanelTags")->title(), "Tags & Flags (2)");
}

TEST_F(PersonDetailsTest, NotesSettingsAndBackNavigate)
{
    // The trailing argument gives the portrait URL, which is expected among the note page's
    // parameters.
    person(1234, "Ada", "Lovelace", QVariant(), 14, 1, QVariant(), 0, "https://img.example.test/ada.png");
    PersonDetailsWidget *w = openRecord(1234, 5);
    ASSERT_NE(w, nullptr);
    // AddStudentNotes pushes the StudentNote route with the person id, full name, portrait URL and
    // client id.
    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("AddStudentNotes")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == "StudentNote"; }, 2000));
    auto *note = qobject_cast<PlaceholderPage *>(m_router->currentPage());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->params().value("personId").toLongLong(), 1234);
    EXPECT_EQ(note->params().value("fullName").toString(), "Ada Lovelace");
    EXPECT_EQ(note->params().value("portraitImageUrl").toString(), "https://img.example.test/ada.png");
    EXPECT_EQ(note->params().value("clientId").toLongLong(), 5);
    // Under another page the record starts nothing.
    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("RecordSettings")), Qt::LeftButton);
    flush();
    EXPECT_EQ(m_router->currentRouteName(), "StudentNote");
    m_router->pop();
    flush();
    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("RecordSettings")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == "SettingsMain"; }, 2000));
    m_router->pop();
    flush();
    // RecordBack returns to Home, the route the page was opened from by openWindow.
    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("RecordBack")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == "Home"; }, 2000));
}

TEST_F(PersonDetailsTest, SyncBannerShowsWhileASyncRuns)
{
    person(1234, "Ada", "Lovelace", QVariant(), 14, 1, QVariant(), 0);
    PersonDetailsWidget *w = openRecord(1234);
    ASSERT_NE(w, nullptr);
    auto *banner = w->findChild<QWidget *>(QStringLiteral("SyncStatusBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());
    // Visibility is checked straight after update, with no wait, so the banner must follow
    // syncInProgress synchronously in both directions.
    FFAppState::instance().syncInProgress = true;
    FFAppState::instance().update();
    EXPECT_TRUE(banner->isVisible());
    FFAppState::instance().syncInProgress = false;
    FFAppState::instance().update();
    EXPECT_FALSE(banner->isVisible());
}

TEST(ContactLink, AnAbsentNumberOpensNothing)
{
    // A missing number gives no link at all. A present one keeps '+' and encodes the blank as %20.
    EXPECT_EQ(contactLink("tel", std::nullopt), std::nullopt);
    EXPECT_EQ(contactLink("sms", QString("+44 7700")), "sms:+44%207700");
}
