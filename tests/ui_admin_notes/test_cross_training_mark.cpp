/*
 * Drives the cross-training confirmation from the list page. The openDialog helper opens the page,
 * optionally ticks prospects and picks Permanently, clicks the person's Add button and returns the
 * one open dialog's content. Each test then answers or closes the dialog and reads back
 * SessionPerson, Attendance and Appointment, along with the fixture's record of sheets shown and
 * sync requests. The table cases show what each answer writes for a student or a prospect in
 * either scope. Single tests cover a second add, an apostrophe in a name, closing without an
 * answer, a failed write, double taps, and a success sheet closed early or outlived by its page.
 */
#include "admin_notes_fixture.h"
#include "support/database_gate.h"
#include "ui/pages/admin_notes/cross_training_mark_widget.h"
#include "ui/pages/admin_notes/cross_training_widget.h"
#include "ui/tessel/tessel_radio_button.h"

#include <QCheckBox>
#include <QLabel>

// The confirmation's save: what each answer writes (all or nothing, marked
// for upload), the success sheet, the close and the one sync request.
namespace {

class MarkPage : public AdminNotesFixture
{
public:
    // Amy holds the student role 14 and Eve the prospect role 16, both in school 1. The session
    // name is kept so the page opens with the same name the occurrence has.
    void data(const QString &sessionName = QStringLiteral("Juniors"))
    {
        m_sessionName = sessionName;
        occurrence(kSession, kDate, "10:00 - 11:00", sessionName);
        person(1, "Amy", "Pond");
        exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, 1, 14)");
        person(5, "Eve", "Prospect", QVariant(), 16);
        exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, 5, 16)");
    }
    // The page, the scope chosen and the dialog opened for `personId`.
    CrossTrainingMarkWidget *openDialog(qint64 personId, bool sessionOnly, bool prospects = false)
    {
        openAbove(QStringLiteral("AdminAttendance"), QStringLiteral("CrossTraining"),
            { { "sessionDate", QString::fromLatin1(kDate) }, { "sessionId", QString::number(kSession) },
                { "sessionName", m_sessionName }, { "sessionTime", QStringLiteral("10:00 - 11:00") },
                { "clientId", QStringLiteral("1") } });
        auto *w = page<CrossTrainingWidget>();
        if (!w)
            return nullptr;
        if (prospects)
            QTest::mouseClick(w->prospectsBox(), Qt::LeftButton);
        const QString add = QStringLiteral("CrossTrainingAdd_%1").arg(personId);
        // The list loads asynchronously, and a prospect's card appears only after the re-query
        // that the ticked box starts, so the Add button is waited for.
        if (!QTest::qWaitFor([&] { return w->findChild<FFButtonWidget *>(add) != nullptr; }, 5000))
            return nullptr;
        if (!sessionOnly)
            QTest::mouseClick(w->scope()->radio()->button("Permanently"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<FFButtonWidget *>(add), Qt::LeftButton);
        const QList<CrossTrainingDialog *> open = openCrossTrainingDialogs(window());
        // Gives nullptr unless exactly one dialog opened, so a second stray dialog also fails the
        // test.
        return open.size() == 1 ? open.first()->content() : nullptr;
    }
    bool waitDialogGone()
    {
        return QTest::qWaitFor([&] { return openCrossTrainingDialogs(window()).isEmpty(); }, 5000);
    }
    qint64 sessionPeople() { return count("SELECT COUNT(*) FROM SessionPerson"); }
    qint64 attendances() { return count("SELECT COUNT(*) FROM Attendance"); }
    qint64 appointments() { return count("SELECT COUNT(*) FROM Appointment"); }

    QString m_sessionName;
};

class CrossTrainingMarkTest : public ::testing::Test, protected MarkPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

struct MarkCase
{
    const char *label;
    qint64 personId;
    bool sessionOnly;
    bool yes;
    bool bookedBefore;       // an uploaded booking of that date exists
    bool otherLocalAppointment;
    qint64 sessionPeople;    // SessionPerson rows at SyncComplete 0 afterwards
    QVariantList attendance; // Attended, Booked of the person's row (empty: none)
    QVariantList appointment; // AppointmentId, Attended (empty: none)
};

class CrossTrainingMarkCases : public ::testing::TestWithParam<MarkCase>, protected MarkPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
}

TEST_P(CrossTrainingMarkCases, WritesTheAdditionForUploadAndAsksForOneSync)
{
    const MarkCase &c = GetParam();
    data();
    if (c.bookedBefore)
        attendance(c.personId, kSession, "2025-03-20", 0, 1); // another date keeps the person listed
    if (c.otherLocalAppointment) {
        person(9, "Ian", "Other", QVariant(), 16);
        appointment(-1, 9, kSession, "2025-03-20", 0, "Trial", "10:00 - 11:00", 1, 0);
    }
    CrossTrainingMarkWidget *mark = openDialog(c.personId, c.sessionOnly, c.personId == 5);
    ASSERT_NE(mark, nullptr);
    // Only after the dialog is open is the booking moved to the session's date. A booking on that
    // date before opening would have kept the person off the list, so the save now finds an
    // existing booking.
    if (c.bookedBefore)
        exec("UPDATE Attendance SET SessionDate = ? WHERE PersonId = ?", { QString::fromLatin1(kDate), c.personId });
    click(find<FFButtonWidget>(c.yes ? "CrossTrainingMarkYes" : "CrossTrainingMarkNo"));
    ASSERT_TRUE(waitDialogGone());
    // The sync request is waited for on its own, because it can arrive after the dialog has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_syncRequests.isEmpty(); }, 5000));

    // Counting only unsynced rows for this person, and then all rows, shows that no other
    // membership row was written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SessionPerson WHERE SessionId = ? AND PersonId = ? AND SyncComplete = 0",
                  { kSession, c.personId }),
        c.sessionPeople);
    EXPECT_EQ(sessionPeople(), c.sessionPeople);
    if (c.attendance.isEmpty()) {
        EXPECT_EQ(attendances(), 0);
    } else {
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = ? AND SessionId = ? AND SessionDate = ? "
                        "AND Attended = ? AND Booked = ? AND SyncComplete = 0",
                      { c.personId, kSession, QString::fromLatin1(kDate), c.attendance[0], c.attendance[1] }),
            1);
    }
    if (c.appointment.isEmpty()) {
        EXPECT_EQ(appointments(), 0);
    } else {
        EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment WHERE AppointmentId = ? AND PersonId = ? AND SessionId = ? "
                        "AND ClientId = 1 AND AppointmentName = 'Juniors' AND SessionDate = ? "
                        "AND SessionTime = '10:00 - 11:00' AND Attended = ? AND SyncComplete = 0",
                      { c.appointment[0], c.personId, kSession, QString::fromLatin1(kDate), c.appointment[1] }),
            1);
    }
    EXPECT_EQ(m_sheets, QStringList { "You're all set!" });
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    // The page stays on CrossTraining after saving.
    EXPECT_EQ(route(), "CrossTraining");
    // The list is not read again after an addition.
    EXPECT_NE(find<QWidget>(QStringLiteral("CrossTrainingCard_%1").arg(c.personId)), nullptr);
}

// For a student, No writes Attended 0 and Booked 1, while Yes writes Attended 1 and Booked 0, or
// keeps Booked 1 when a booking existed. Permanently adds one SessionPerson row. A prospect gets
// no attendance and no SessionPerson row, even permanently. It gets an Appointment row with a
// local id of -1, or -2 when -1 is already taken, with Attended 1 for Yes and 0 for No.
INSTANTIATE_TEST_SUITE_P(Cases, CrossTrainingMarkCases,
    ::testing::Values(
        MarkCase { "student_no_this_session", 1, true, false, false, false, 0, { 0, 1 }, {} },
        MarkCase { "student_no_permanently", 1, false, false, false, false, 1, { 0, 1 }, {} },
        MarkCase { "student_yes_this_session", 1, true, true, false, false, 0, { 1, 0 }, {} },
        MarkCase { "student_yes_permanently", 1, false, true, false, false, 1, { 1, 0 }, {} },
        MarkCase { "student_yes_keeps_booking", 1, true, true, true, false, 0, { 1, 1 }, {} },
        MarkCase { "prospect_yes_first_local_id", 5, false, true, false, false, 0, {}, { -1, 1 } },
        MarkCase { "prospect_no", 5, true, false, false, false, 0, {}, { -1, 0 } },
        MarkCase { "prospect_second_local_id", 5, true, true, false, true, 0, {}, { -2, 1 } }),
    [](const auto &info) { return std::string(info.param.label); });

// The list is not read again after an addition, so the added person's card
// stays: it shows the addition as done, and a second tap writes and sends nothing.
class CrossTrainingAddedOnce : public ::testing::TestWithParam<qint64>, protected MarkPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

TEST_P(CrossTrainingAddedOnce, ASecondAddOfTheSamePersonWritesAndSendsNothing)
{
    const qint64 personId = GetParam();
    data();
    CrossTrainingMarkWidget *mark = openDialog(personId, false, personId == 5);
    ASSERT_NE(mark, nullptr);
    click(find<FFButtonWidget>("CrossTrainingMarkYes"));
    ASSERT_TRUE(waitDialogGone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_syncRequests.isEmpty(); }, 5000));
    // The total of rows written by the first addition, compared after the second tap.
    const qint64 written = sessionPeople() + attendances() + appointments();

    auto *again = find<FFButtonWidget>(QStringLiteral("CrossTrainingAdd_%1").arg(personId));
    ASSERT_NE(again, nullptr);
    // The card now shows "Added" and is disabled, so the second tap is expected to open no dialog.
    EXPECT_EQ(again->text(), "Added");
    EXPECT_FALSE(again->isEnabled());
    QTest::mouseClick(again, Qt::LeftButton); // a tap on it, as a person would try
    settleDatabase();
    EXPECT_TRUE(openCrossTrainingDialogs(window()).isEmpty());
    EXPECT_EQ(sessionPeople() + attendances() + appointments(), written);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    // The other person can still be added.
    const qint64 other = personId == 1 ? 5 : 1;
    auto *otherAdd = find<FFButtonWidget>(QStringLiteral("CrossTrainingAdd_%1").arg(other));
    // The other person may not be listed: with the prospects box unticked, Eve's card is absent.
    // So that person's button is checked only when it exists.
    if (otherAdd) {
        EXPECT_TRUE(otherAdd->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(People, CrossTrainingAddedOnce, ::testing::Values(1, 5),
    [](const auto &info) { return info.param == 1 ? std::string("Student") : std::string("Prospect"); });

TEST_F(CrossTrainingMarkTest, ASessionNameWithAnApostropheIsStoredUnchanged)
{
    data(QStringLiteral("Kids' Club"));
    ASSERT_NE(openDialog(5, true, true), nullptr);
    click(find<FFButtonWidget>("CrossTrainingMarkYes"));
    ASSERT_TRUE(waitDialogGone());
    // The name is expected to come back exactly, apostrophe included.
    EXPECT_EQ(scalar("SELECT AppointmentName FROM Appointment WHERE PersonId = 5").toString(), "Kids' Club");
}

TEST_F(CrossTrainingMarkTest, TheCloseCrossAndATapOutsideWriteNothing)
{
    data();
    ASSERT_NE(openDialog(1, false), nullptr);
    click(find<QWidget>("CrossTrainingMarkClose"));
    ASSERT_TRUE(waitDialogGone());

    ASSERT_NE(openDialog(1, false), nullptr);
    // A click at (5,5) of the dialog lands outside its content, which dismisses it the same way
    // the cross does.
    QTest::mouseClick(openCrossTrainingDialogs(window()).first(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitDialogGone());
    // A write would have been queued by now; it has answered.
    settleDatabase();
    EXPECT_EQ(sessionPeople() + attendances() + appointments(), 0);
    EXPECT_TRUE(m_syncRequests.isEmpty());
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_EQ(route(), "CrossTraining");
}

TEST_F(CrossTrainingMarkTest, AFailedWriteLeavesNothingShowsWhyAndKeepsTheDialog)
{
    data();
    // The insert into Attendance will fail, after the SessionPerson row for Permanently has been
    // written.
    failInserts("Attendance");
    ASSERT_NE(openDialog(1, false), nullptr);
    auto *yes = find<FFButtonWidget>("CrossTrainingMarkYes");
    click(yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snackBar().isEmpty(); }, 5000));
    EXPECT_EQ(snackBar(), "The addition could not be saved. Nothing was recorded.");
    // The membership written first went back with the failed attendance.
    EXPECT_EQ(sessionPeople() + attendances(), 0);
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_TRUE(m_syncRequests.isEmpty());
    // After the failure the dialog stays open, no sheet is shown and no sync is requested.
    EXPECT_EQ(openCrossTrainingDialogs(window()).size(), 1);

    // Once writing works again the same dialog saves.
    exec("DROP TRIGGER fail_Attendance");
    // Yes is clicked again only once its loading has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !yes->loading(); }, 5000));
    click(yes);
    ASSERT_TRUE(waitDialogGone());
    EXPECT_EQ(sessionPeople(), 1);
    EXPECT_EQ(attendances(), 1);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

TEST_F(CrossTrainingMarkTest, DoubleTapsSaveOnce)
{
    data();
    ASSERT_NE(openDialog(1, false), nullptr);
    auto *yes = find<FFButtonWidget>("CrossTrainingMarkYes");
    auto *no = find<FFButtonWidget>("CrossTrainingMarkNo");
    // Yes, Yes and then No in quick succession must give one attendance with Attended 1 and Booked
    // 0. The first answer wins, and the later taps write nothing.
    QTest::mouseClick(yes, Qt::LeftButton);
    QTest::mouseClick(yes, Qt::LeftButton);
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(waitDialogGone());
    // A second save would have been queued with the first; it has answered.
    settleDatabase();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = 1 AND Attended = 1 AND Booked = 0"), 1);
    EXPECT_EQ(attendances(), 1);
    EXPECT_EQ(m_sheets.size(), 1);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

TEST_F(CrossTrainingMarkTest, ASheetClosedEarlyStillEndsWithTheDialogClosedAndThePageOpen)
{
    // Shortens the success sheet's display time for this test.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &st) { st.MessageDisplayTime = "1 second"; });
    data();
    ASSERT_NE(openDialog(1, true), nullptr);
    click(find<FFButtonWidget>("CrossTrainingMarkYes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000));
    EXPECT_EQ(openCrossTrainingDialogs(window()).size(), 1);
    // Clicking the sheet at (5,5) closes it before its time is up. The dialog must still close,
    // and the page must stay on CrossTraining.
    QTest::mouseClick(openResultSheets(window()).first(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(openResultSheets(window()).isEmpty());
    ASSERT_TRUE(waitDialogGone());
    EXPECT_EQ(route(), "CrossTraining");
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

TEST_F(CrossTrainingMarkTest, APageClosedDuringTheSheetTakesItsDialogAlong)
{
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &st) { st.MessageDisplayTime = "1 second"; });
    data();
    ASSERT_NE(openDialog(1, true), nullptr);
    click(find<FFButtonWidget>("CrossTrainingMarkYes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000));
    // Leaving for Home while the sheet is up closes the dialog together with its page. The sync
    // request still follows, and nothing navigates back.
    router()->go(QStringLiteral("Home"));
    ASSERT_TRUE(waitRoute("Home"));
    ASSERT_TRUE(waitDialogGone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_syncRequests.isEmpty(); }, 5000));
    // The written row still goes up; nothing navigates.
    EXPECT_EQ(route(), "Home");
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    EXPECT_EQ(attendances(), 1);
}

// The question and the two answers keep the same inset from both sides of
// the box: the justified text no longer runs up to its right border.
TEST_F(CrossTrainingMarkTest, TheQuestionAndItsAnswersSitEvenlyInTheBox)
{
    data();
    CrossTrainingMarkWidget *mark = openDialog(1, true);
    ASSERT_NE(mark, nullptr);
    auto *text = mark->findChild<QLabel *>(QStringLiteral("CrossTrainingMarkText"));
    auto *yes = mark->findChild<QWidget *>(QStringLiteral("CrossTrainingMarkYes"));
    auto *no = mark->findChild<QWidget *>(QStringLiteral("CrossTrainingMarkNo"));
    ASSERT_TRUE(text && yes && no);
    // The text's contents rectangle in the dialog's coordinates.
    const QRect words(text->mapTo(mark, text->contentsRect().topLeft()), text->contentsRect().size());
    // right() is the last pixel column, hence the -1. For example, a 400-pixel dialog with text
    // from 24 to 375 leaves 24 pixels on each side.
    EXPECT_EQ(words.left(), mark->width() - 1 - words.right()) << words.left() << " " << words.right();
    const int yesLeft = yes->mapTo(mark, QPoint(0, 0)).x();
    const int noRight = mark->width() - (no->mapTo(mark, QPoint(0, 0)).x() + no->width());
    // The Yes button's left inset and the No button's right inset may differ by at most one pixel.
    EXPECT_LE(qAbs(yesLeft - noRight), 1) << yesLeft << " " << noRight;
    click(mark->findChild<QWidget *>(QStringLiteral("CrossTrainingMarkClose")));
    EXPECT_TRUE(waitDialogGone());
}
