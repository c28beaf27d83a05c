/*
 * Tests the attendance register's filter panel and the query it drives. FilterPanelTest opens the
 * panel from the register page through its overlay, clicks its switches, chips and consent
 * buttons, and reads the filter record back from the app state and from the stored
 * "ff_lessonNameFilters" value. Closing the panel is expected to reload the page, which the
 * helpers detect through reloadsDone. RegisterFilterTest seeds six people who differ in type, tags
 * and consent, applies one filter record per case, reloads, and compares the sorted ids shown. A
 * last test checks that the first-start record and a default record both give empty query flags.
 */
#include "register_fixture.h"

#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_choice_chips.h"
#include "ui/tessel/tessel_theme.h"

// The filter panel: what it stores in the filter record, and the register's
// rows under each record.
class FilterPanelTest : public RegisterPageTest
{
protected:
    // Clicks the register's filter icon and returns the overlay's content as the panel. The result
    // is null when no overlay opened or its content is another widget, so callers that go on to
    // use it assert on it first.
    AdminAttendanceFiltersWidget *openPanel(AdminAttendanceWidget *page)
    {
        QTest::mouseClick(page->findChild<QWidget *>("AdminAttendanceFilter"), Qt::LeftButton);
        OverlayDialog *overlay = openOverlay();
        EXPECT_TRUE(overlay);
        return overlay ? qobject_cast<AdminAttendanceFiltersWidget *>(overlay->content()) : nullptr;
    }

    // Takes the reload count before the click, so the wait only succeeds on a reload that this
    // close caused. The ASSERT inside this void helper returns from the helper, not from the test.
    void closePanel(AdminAttendanceWidget *page, AdminAttendanceFiltersWidget *panel)
    {
        const int before = page->reloadsDone();
        QTest::mouseClick(panel->findChild<QWidget *>("FilterClose"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before; }));
        // Runs the overlay's pending deleteLater so it is really gone; a later openOverlay would
        // otherwise still find the closed one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns a reference to the live record, so every read after a click sees the value the click
    // stored.
    static const LessonNameFiltersStruct &filters() { return FFAppState::instance().lessonNameFilters(); }
};

TEST_F(FilterPanelTest, OpensWithEverythingShownAndStoresEachChangeAtOnce)
{
    AdminAttendanceWidget *page = openRegister();
    AdminAttendanceFiltersWidget *panel = openPanel(page);
    ASSERT_TRUE(panel);
    const TesselTheme &theme = TesselTheme::light();
    // All five type switches start on, no tag chip is on, and both consent buttons have the accent
    // colour, meaning neither is chosen.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(panel->typeSwitch(i)->isChecked()) << i;
    for (const QString &label : AdminAttendanceFiltersWidget::tagLabels())
        EXPECT_FALSE(panel->tagChips()->chip(label)->isOn()) << label.toStdString();
    EXPECT_EQ(panel->consentButton()->options().color, theme.accent1());
    EXPECT_EQ(panel->noConsentButton()->options().color, theme.accent1());

    // DD off and on again: stored as true, no longer absent, and no filter shows.
    QTest::mouseClick(panel->typeSwitch(0), Qt::LeftButton);
    // Switch 0 drives DdStudent: the first click stores false, the second stores true again.
    EXPECT_EQ(filters().DdStudent, false);
    QTest::mouseClick(panel->typeSwitch(0), Qt::LeftButton);
    EXPECT_EQ(filters().DdStudent, true);

    // The booked chip stores its tag string exactly as held, with its surrounding spaces; the last
    // case below shows that the bare word matches nothing.
    QTest::mouseClick(panel->tagChips()->chip(RegisterTags::booked), Qt::LeftButton);
    EXPECT_EQ(filters().Tags, QStringList { QStringLiteral("      Booked               ") });
    // Waits for the queued write so the store already holds the serialised record when it is read.
    runSync(FFAppState::instance().waitForWrites());
    EXPECT_TRUE(m_store->values.value("ff_lessonNameFilters").contains("      Booked               "));
    QTest::mouseClick(panel->tagChips()->chip(RegisterTags::booked), Qt::LeftButton);
    EXPECT_EQ(filters().Tags, QStringList {});
    closePanel(page, panel);
    // With every filter back at its default, the icon has the plain text colour; in the consent
    // test a remaining choice gives it the primary colour.
    EXPECT_EQ(page->filterIconColour(), theme.primaryText());
}

TEST_F(FilterPanelTest, ConsentButtonsFormOneThreeWayChoice)
{
    AdminAttendanceWidget *page = openRegister();
    AdminAttendanceFiltersWidget *panel = openPanel(page);
    const TesselTheme &theme = TesselTheme::light();
    // The button works asynchronously, so each press waits until it stops loading before the
    // record is read. An ASSERT here only leaves the lambda.
    auto press = [&](FFButtonWidget *b) {
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !b->loading(); }));
    };
    press(panel->consentButton());
    EXPECT_EQ(filters().photoConsent(), "Consent");
    EXPECT_EQ(panel->consentButton()->options().color, QColor(0xFF04A24C));
    // Pressing the chosen button again clears the choice back to "All".
    press(panel->consentButton());
    EXPECT_EQ(filters().photoConsent(), "All");
    press(panel->consentButton());
    // Choosing NoConsent moves the choice across: only that button takes the fixed chosen colour
    // and the other goes back to the accent colour.
    press(panel->noConsentButton());
    EXPECT_EQ(filters().photoConsent(), "NoConsent");
    EXPECT_EQ(panel->consentButton()->options().color, theme.accent1());
    EXPECT_EQ(panel->noConsentButton()->options().color, QColor(0xFF04A24C));
    closePanel(page, panel);
    // A consent choice still stands, so the icon uses the primary colour rather than the plain
    // text colour.
    EXPECT_EQ(page->filterIconColour(), theme.primary());

    // A reopened panel shows the stored choice.
    panel = openPanel(page);
    EXPECT_EQ(panel->noConsentButton()->options().color, QColor(0xFF04A24C));
}

TEST_F(FilterPanelTest, ClosingWithoutAChangeStillReloads)
{
    AdminAttendanceWidget *page = openRegister();
    person(1, "Ann", "Lee");
    sessionPerson(kSession, 1);
    AdminAttendanceFiltersWidget *panel = openPanel(page);
    // closePanel itself waits for a reload, so this test fails if closing an unchanged panel skips
    // it. Person 1, on the session, is then listed and no overlay is left.
    closePanel(page, panel);
    EXPECT_EQ(shownIds(page), QList<qint64> { 1 });
    EXPECT_FALSE(openOverlay());
}

// The register's rows under a filter record.
struct FilterCase
{
    // Used as the gtest instance name, so it must be a valid test name.
    const char *label;
    // Edits the record for this case and leaves every other field as it is.
    std::function<void(LessonNameFiltersStruct &)> change;
    // Expected ids in ascending order, because the test sorts the ids it reads before comparing.
    QList<qint64> shown;
};

class RegisterFilterTest : public FilterPanelTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(RegisterFilterTest, KeepsOnlyThePeopleTheRecordAllows)
{
    // 1 active DD, 2 active non-DD booked with birthday today, 3 prospect, 4 cancelled,
    // 5 suspended booked, 6 non-DD with consent, medical and a missed payment.
    person(1, "A1", "X", QVariant(), 14, 1, "DD1");
    person(2, "A2", "X", birthdayToday());
    person(3, "A3", "X", QVariant(), 16);
    person(4, "A4", "X", QVariant(), 14, 2);
    person(5, "A5", "X", birthdayToday(), 14, 3);
    person(6, "A6", "X");
    // Only person 6 gets photo consent and a missed payment, and only 6 gets a medical row below,
    // so each of those filters singles out 6.
    exec("UPDATE Person SET PhotoConsent = 1, MissedPayment = 1 WHERE PersonId = 6");
    exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (6, 1, 1)");
    for (qint64 id = 1; id <= 6; ++id)
        sessionPerson(kSession, id);
    attendance(2, kSession, kToday, 0, 1);
    attendance(5, kSession, kToday, 0, 1);

    AdminAttendanceWidget *page = openRegister();
    // The record is changed directly instead of through the panel, so no close triggers a reload;
    // the test reloads explicitly next.
    FFAppState::instance().updateLessonNameFiltersStruct(GetParam().change);
    runSync(page->reload());
    QList<qint64> ids = shownIds(page);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, GetParam().shown);
}

// Turning off one type switch drops just that group. For example, non_dd_off removes 2 and 6, the
// two non-DD people, and keeps 1, 3, 4 and 5.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterFilterTest,
    ::testing::Values(FilterCase { "none", [](LessonNameFiltersStruct &) {}, { 1, 2, 3, 4, 5, 6 } },
        FilterCase { "dd_off", [](LessonNameFiltersStruct &f) { f.DdStudent = false; }, { 2, 3, 4, 5, 6 } },
        FilterCase { "non_dd_off", [](LessonNameFiltersStruct &f) { f.Student = false; }, { 1, 3, 4, 5 } },
        FilterCase { "prospect_off", [](LessonNameFiltersStruct &f) { f.Prospect = false; }, { 1, 2, 4, 5, 6 } },
        FilterCase { "cancelled_off", [](LessonNameFiltersStruct &f) { f.CancelledStudents = false; },
            { 1, 2, 3, 5, 6 } },
        FilterCase { "suspended_off", [](LessonNameFiltersStruct &f) { f.SuspendedStudent = false; },
            { 1, 2, 3, 4, 6 } },
        FilterCase { "booked_and_birthday",
            [](LessonNameFiltersStruct &f) { f.Tags = QStringList { RegisterTags::booked, RegisterTags::birthday }; },
            { 2, 5 } },
        FilterCase { "booked_birthday_no_suspended",
            [](LessonNameFiltersStruct &f) {
                // Both tags alone keep 2 and 5. Also turning off suspended removes 5, which leaves
                // only 2.
                f.Tags = QStringList { RegisterTags::booked, RegisterTags::birthday };
                f.SuspendedStudent = false;
            },
            { 2 } },
        FilterCase { "medical_and_failed_payment",
            [](LessonNameFiltersStruct &f) {
                f.Tags = QStringList { RegisterTags::medical, RegisterTags::failedPayment };
            },
            { 6 } },
        FilterCase { "consent", [](LessonNameFiltersStruct &f) { f.PhotoConsent = QStringLiteral("Consent"); }, { 6 } },
        FilterCase { "no_consent_without_prospects",
            [](LessonNameFiltersStruct &f) {
                // NoConsent drops 6, the only person with consent, and prospects off drops 3,
                // which leaves 1, 2, 4 and 5.
                f.PhotoConsent = QStringLiteral("NoConsent");
                f.Prospect = false;
            },
            { 1, 2, 4, 5 } },
        FilterCase { "tag_without_its_blanks",
            [](LessonNameFiltersStruct &f) { f.Tags = QStringList { QStringLiteral("Booked") }; },
            { 1, 2, 3, 4, 5, 6 } }),
    [](const auto &info) { return std::string(info.param.label); });

// The first-start record and a default-constructed record must both lift every condition and give
// empty flags.
TEST(RegisterQueryFlagsTest, DefaultRecordLiftsEveryCondition)
{
    EXPECT_EQ(RegisterQueryFlags::fromFilters(LessonNameFiltersStruct::firstStart()), RegisterQueryFlags {});
    EXPECT_EQ(RegisterQueryFlags::fromFilters(LessonNameFiltersStruct()), RegisterQueryFlags {});
}
