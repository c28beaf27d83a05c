/*
 * Tests the prospect details page in the same way as the person page: rows are written into the
 * local tables, the page is opened by route, and its panels and links are read. Loading waits on
 * three flags, the last being interestsRead. Appointment dates are built relative to the current
 * UTC day, so the Upcoming and Attended split is stable on any run day. Further tests cover a
 * missing person, the eDD link for both uploaded and device-created ids, the widget before any
 * load, and the reread after a notification.
 */
#include "people_fixture.h"

#include "core/business_functions.h"
#include "ui/components/shrink_label.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/prospect_details_widget.h"

#include <QDateTime>

namespace {
// ISO date of today in UTC moved by addDays; for example -7 gives the date a week back. The split
// is expected around this UTC day.
QString utcDay(int addDays)
{
    return QDateTime::currentDateTimeUtc().date().addDays(addDays).toString("yyyy-MM-dd");
}
// Turns an ISO day into the dd/MM/yyyy form the panels show, for example 2026-02-03 to 03/02/2026.
QString shown(const QString &isoDay)
{
    return QDate::fromString(isoDay, "yyyy-MM-dd").toString("dd/MM/yyyy");
}
}

class ProspectDetailsTest : public PeopleTest
{
protected:
    ProspectDetailsWidget *openRecord(qint64 personId, qint64 clientId = 5)
    {
        openWindow(QStringLiteral("ProspectDetails"),
            { { QStringLiteral("personId"), QString::number(personId) },
                { QStringLiteral("clientId"), QString::number(clientId) } });
        auto *w = page<ProspectDetailsWidget>();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        // Waits for interestsRead as well as the record, because the Insights panel lists
        // interests that the other two flags do not cover.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->loaded() && w->showsRecord() && w->interestsRead(); }, 5000));
        flush();
        return w;
    }

    static QStringList opened(ProspectDetailsWidget *w, const QString &panel)
    {
        RecordPanel *p = w->panel(panel);
        if (!p->isOpen())
            openPanel(p);
        return p->bodyTexts();
    }

    // Writes one appointment for session 100 and client 5 with a fixed time. attended selects the
    // Attended list (1) or the Upcoming list (0).
    void appointment(qint64 id, qint64 personId, const QString &date, qint64 attended, const QString &name)
    {
        exec("INSERT INTO Appointment (AppointmentId, PersonId, SessionId, SessionDate, Attended, AppointmentName, "
             "ClientId, SessionTime, SyncComplete) VALUES (?, ?, 100, ?, ?, ?, 5, '17:00 - 18:00', 1)",
            { id, personId, date, attended, name });
    }
};

TEST_F(ProspectDetailsTest, EveryPanelShowsTheFixtureProspect)
{
    // The trailing arguments give email, mobile, source and the date added, which the Insights and
    // Contact Details panels show.
    person(77, "Pat", "Prospect", "2015-06-01", 16, 1, QVariant(), 1, QVariant(), "pat@example.test", "07700 900077",
        "Website", "2026-02-03");
    exec("INSERT INTO Interest (PersonId, Description) VALUES (77, 'Fitness'), (77, 'Confidence')");
    exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (5, 3, 'Asthma')");
    exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (77, 3, 1)");
    contact(1, 77, "Sam Prospect", "Father", "07700 900078");
    // Negative ids, as for device-created rows. Today's unattended appointment is expected under
    // Upcoming.
    appointment(-1, 77, utcDay(3), 0, "Later trial");
    appointment(-2, 77, utcDay(0), 0, "Trial today");
    appointment(-3, 77, utcDay(-7), 1, "Last week");
    appointment(-4, 77, utcDay(-14), 1, "Two weeks ago");
    appointment(-5, 77, utcDay(-1), 1, "Yesterday");

    ProspectDetailsWidget *w = openRecord(77);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<ShrinkLabel *>("RecordName")->text(), "Pat Prospect");
    EXPECT_EQ(w->findChild<QLabel *>("RecordSubtitle")->text(), "Prospect");
    EXPECT_TRUE(w->findChild<ConsentGivenWidget *>()->consent());
    EXPECT_EQ(w->panel("PanelMedical")->title(), "Medical Conditions (1)");
    EXPECT_EQ(w->panel("PanelContacts")->title(), "Emergency Contacts (1)");
    // The title counts all five appointments, upcoming and attended together.
    EXPECT_EQ(w->panel("PanelAppointments")->title(), "Appointments (5)");
    EXPECT_EQ(opened(w, "PanelMedical"), QStringList { "Asthma" });
    EXPECT_EQ(opened(w, "PanelInsights"),
        (QStringList { "Date Added: ", "03/02/2026", "Interests:", "Confidence", "Fitness", "Source: ", "Website" }));
    EXPECT_EQ(opened(w, "PanelContactDetails"),
        (QStringList { "Email: ", "pat@example.test", "Mobile: ", "07700 900077", "DOB: ", "01/06/2015" }));
    EXPECT_EQ(opened(w, "PanelContacts"), (QStringList { "Sam Prospect (Father)", "07700 900078" }));
    // Upcoming runs oldest first (today, then +3), while Attended runs newest first (-1, -7, -14).
    // The Attended header carries getDataStartDate in dd/MM/yyyy form. Interests above are in name
    // order, so Confidence comes before Fitness.
    EXPECT_EQ(opened(w, "PanelAppointments"),
        (QStringList { "Upcoming", shown(utcDay(0)) + " Trial today", shown(utcDay(3)) + " Later trial",
            "Attended (since " + getDataStartDate("dd/MM/yyyy") + ")", shown(utcDay(-1)) + " Yesterday",
            shown(utcDay(-7)) + " Last week", shown(utcDay(-14)) + " Two weeks ago" }));
}

TEST_F(ProspectDetailsTest, AProspectWithoutRowsShowsTheEmptyTexts)
{
    person(78, "Quin", "Quiet", QVariant(), 16, 1, QVariant(), 0);
    ProspectDetailsWidget *w = openRecord(78);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->findChild<ConsentGivenWidget *>()->consent());
    EXPECT_EQ(w->panel("PanelMedical")->title(), "Medical Conditions (0)");
    EXPECT_EQ(w->panel("PanelContacts")->title(), "Emergency Contacts (0)");
    EXPECT_EQ(w->panel("PanelAppointments")->title(), "Appointments (0)");
    EXPECT_EQ(opened(w, "PanelMedical"), QStringList { "No medical conditions found." });
    EXPECT_EQ(opened(w, "PanelContacts"), QStringList { "No emergency contacts found." });
    EXPECT_EQ(opened(w, "PanelAppointments"),
        (QStringList { "Upcoming", "No future appointments found.",
            "Attended (since " + getDataStartDate("dd/MM/yyyy") + ")", "No past appointments found." }));
    // With no values the Insights labels still appear, with nothing after them. Only DOB gets the
    // " - " placeholder.
    EXPECT_EQ(opened(w, "PanelInsights"), (QStringList { "Date Added: ", "Interests:", "Source: " }));
    EXPECT_EQ(opened(w, "PanelContactDetails"), (QStringList { "Email: ", "Mobile: ", "DOB: ", " - " }));
}

TEST_F(ProspectDetailsTest, AnUnknownPersonHasNoName)
{
    // No Person row exists for 404, yet the page still loads and shows "No name provided".
    ProspectDetailsWidget *w = openRecord(404);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<ShrinkLabel *>("RecordName")->text(), "No name provided");
}

struct EddCase
{
    const char *label;
    qint64 personId;
};

class EddLink : public ProspectDetailsTest, public ::testing::WithParamInterface<EddCase>
{
};

// The eDD link joins kKelvoRoot, the Create.aspx path and expectedCipher of the person id. The
// Uploaded case checks a positive id and CreatedOnTheDevice checks -1.
TEST_P(EddLink, CarriesThePersonCipherUnencoded)
{
    person(GetParam().personId, "Pat", "Prospect", QVariant(), 16, 1, QVariant(), 0);
    ProspectDetailsWidget *w = openRecord(GetParam().personId);
    ASSERT_NE(w, nullptr);
    const QString expected = kKelvoRoot + "/Site/Financial/eDD/Create.aspx?ids=" + expectedCipher(GetParam().personId);
    EXPECT_EQ(w->model()->eddUrl, expected);
    auto *button = w->findChild<QAbstractButton *>("CreateEdd");
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !links.opened.isEmpty(); }, 2000));
    EXPECT_EQ(QUrl(links.opened.constFirst()), QUrl(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, EddLink,
    ::testing::Values(EddCase { "Uploaded", 1234 }, EddCase { "CreatedOnTheDevice", -1 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ProspectDetailsTest, BeforeTheLoadTheLinkIsTheBareScheme)
{
    ProspectDetailsWidget w({ { "personId", 77 }, { "clientId", 5 } });
    EXPECT_EQ(w.model()->eddUrl, "https://");
    EXPECT_FALSE(w.showsRecord());
}

TEST_F(ProspectDetailsTest, ANotificationRereadsTheRecordAndInterests)
{
    person(79, "Ray", "Reader", QVariant(), 16, 1, QVariant(), 0);
    ProspectDetailsWidget *w = openRecord(79);
    ASSERT_NE(w, nullptr);
    // Email and consent change, and an interest and a medical row are added behind the open page.
    exec("UPDATE Person SET Email = 'ray@example.test', PhotoConsent = 1 WHERE PersonId = 79");
    exec("INSERT INTO Interest (PersonId, Description) VALUES (79, 'Discipline')");
    exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (79, 3, 1)");
    FFAppState::instance().update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->findChild<ConsentGivenWidget *>()->consent(); }, 2000));
    // Email and consent change behind the open page, and an interest is added. After update,
    // consent and the new interest must appear within 2 seconds, and opened is safe to call
    // repeatedly inside the wait. The Medical title is still expected at (0).
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened(w, "PanelInsights").contains("Discipline"); }, 2000));
    EXPECT_EQ(opened(w, "PanelContactDetails").value(1), "ray@example.test");
    EXPECT_EQ(w->panel("PanelMedical")->title(), "Medical Conditions (0)");
}
