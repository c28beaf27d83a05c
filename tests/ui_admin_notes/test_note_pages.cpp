/*
 * Drives the lesson-note and student-note forms through the router. Each test opens a form above
 * the page it returns to, fills or clears the field, and taps Save or Cancel. It then checks the
 * route, the snack bar and the rows in SessionNote or StudentNote. NotePage holds the shared
 * helpers for three gtest fixtures: NoteTest for single cases, BothForms run once per Form, and
 * NoteSaves run once per SaveCase. Each fixture calls setUpPages before a test and tearDownPages
 * after it. A form counts as closed once the route is back on the page beneath it.
 */
#include "admin_notes_fixture.h"
#include "support/database_gate.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/admin_notes/note_pages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>

// The lesson-note and student-note forms: what a save writes, the empty-note
// rule, the length limit, and failures that keep the text.
namespace {
// Chooses the form, together with the route beneath it and the table its save writes to.
enum class Form { lesson, student };

class NotePage : public AdminNotesFixture
{
public:
    static constexpr qint64 kSession = 7;
    static constexpr qint64 kPerson = -3; // created on the device, not uploaded yet

    // Opens the form above the page that leads to it; null when it did not open.
    NoteFormWidget *open(Form form, const QString &fullName = QStringLiteral("Amy Pond"))
    {
        // The lesson form gets only a sessionId. The student form gets a person id, a full name
        // and client 4, all passed as strings.
        if (form == Form::lesson)
            openAbove(QStringLiteral("AdminAttendance"), QStringLiteral("LessonNote"),
                { { "sessionId", QString::number(kSession) } });
        else
            openAbove(QStringLiteral("PersonDetails"), QStringLiteral("StudentNote"),
                { { "personId", QString::number(kPerson) }, { "fullName", fullName }, { "clientId", "4" } });
        // Whichever of the two note widgets is current gives its form. Any other page yields null,
        // which tests catch with ASSERT_NE.
        if (auto *w = page<LessonNoteWidget>())
            return w->form();
        if (auto *w = page<StudentNoteWidget>())
            return w->form();
        return nullptr;
    }
    static QString below(Form form) { return form == Form::lesson ? "AdminAttendance" : "PersonDetails"; }
    static QString formRoute(Form form) { return form == Form::lesson ? "LessonNote" : "StudentNote"; }
    qint64 notes(Form form)
    {
        return count(form == Form::lesson ? "SELECT COUNT(*) FROM SessionNote" : "SELECT COUNT(*) FROM StudentNote");
    }
    // The one note row: Note, UserName, CreatedDate, and the ids it was written with.
    QVariantList row(Form form)
    {
        // For students the Ids column joins PersonId and ClientId, e.g. -3 and 4 give "-3/4", so
        // one comparison checks both.
        const char *sql = form == Form::lesson
            ? "SELECT Note, UserName, CreatedDate, SessionId AS Ids, SyncComplete FROM SessionNote"
            : "SELECT Note, UserName, CreatedDate, PersonId || '/' || ClientId AS Ids, SyncComplete FROM StudentNote";
        QVariantList out;
        const auto rows = db().query(sql, {});
        // Anything but exactly one row gives an empty list, which fails the size check of 5
        // instead of reading the wrong row.
        if (rows.size() != 1)
            return out;
        // The column order fixes the indexes 0 to 4 that the save test reads.
        for (const char *column : { "Note", "UserName", "CreatedDate", "Ids", "SyncComplete" })
            out << rows.first().value(QLatin1String(column));
        return out;
    }
    // The form has closed once the route equals the page it was opened above.
    bool waitClosed(Form form) { return waitRoute(below(form)); }
};

class NoteTest : public ::testing::Test, protected NotePage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

class BothForms : public ::testing::TestWithParam<Form>, protected NotePage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

// label names the test instance. When signedIn is false, the stored user name is cleared before
// the form opens.
struct SaveCase
{
    const char *label;
    Form form;
    QString note;
    bool signedIn;
};

class NoteSaves : public ::testing::TestWithParam<SaveCase>, protected NotePage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

// Gives the BothForms instances their "lesson" and "student" suffixes.
std::string formName(Form f)
{
    return f == Form::lesson ? "lesson" : "student";
}
}

TEST_P(NoteSaves, SavesTheNoteUnchangedWithItsFieldsAndClosesTheForm)
{
    const SaveCase &c = GetParam();
    // With the login's Username reset, the written row is expected to carry an empty UserName.
    if (!c.signedIn)
        FFAppState::instance().updateLoginDetailsStruct([](LoginDetailsStruct &d) { d.Username.reset(); });
    NoteFormWidget *form = open(c.form);
    ASSERT_NE(form, nullptr);
    form->field()->setPlainText(c.note);
    click(form->saveButton());
    ASSERT_TRUE(waitClosed(c.form));

    const QVariantList r = row(c.form);
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0].toString(), c.note);
    EXPECT_EQ(r[1].toString(), c.signedIn ? "frontdesk" : "");
    // CreatedDate must be a date and time to the second, with no fraction or zone, e.g.
    // 2025-03-12T09:30:00.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(r[2].toString()).hasMatch())
        << r[2].toString().toStdString();
    EXPECT_EQ(r[3].toString(), c.form == Form::lesson ? "7" : "-3/4");
    // SyncComplete 0 marks a row written locally and not yet sent.
    EXPECT_EQ(r[4].toLongLong(), 0);
    // Only the lesson form announces success. The student form closes without a snack bar.
    EXPECT_EQ(snackBar(), c.form == Form::lesson ? "The note saved successfully." : "");
    EXPECT_TRUE(m_syncRequests.isEmpty()); // notes go up with the next full sync
}

// Apostrophes, newlines and blank-only text must all be stored unchanged. Blank-only notes pass
// the required rule.
INSTANTIATE_TEST_SUITE_P(Cases, NoteSaves,
    ::testing::Values(SaveCase { "lesson_plain", Form::lesson, "Worked on kata", true },
        SaveCase { "lesson_apostrophes_and_lines", Form::lesson, "Amy's kick\nBob's 'block'\n\nend", true },
        SaveCase { "lesson_blanks_only", Form::lesson, "   ", true },
        SaveCase { "lesson_not_signed_in", Form::lesson, "Note", false },
        SaveCase { "student_plain", Form::student, "Needs a new belt", true },
        SaveCase { "student_apostrophes_and_lines", Form::student, "Don't\nforget", true },
        SaveCase { "student_blanks_only", Form::student, " ", true },
        SaveCase { "student_not_signed_in", Form::student, "Note", false }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_P(BothForms, AnEmptyNoteIsRequiredAndWritesNothing)
{
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    // The error label stays hidden until Save is tapped.
    EXPECT_FALSE(form->errorLabel()->isVisible()); // no validation while typing
    click(form->saveButton());
    EXPECT_TRUE(form->errorLabel()->isVisible());
    EXPECT_EQ(form->errorLabel()->text(), "Field is required");
    // A write would have been queued within the tap; it has answered.
    settleDatabase();
    EXPECT_EQ(notes(GetParam()), 0);
    // After the refusal the form stays open on its own route.
    EXPECT_EQ(route(), formRoute(GetParam()));

    // The earlier error does not block a later valid save.
    QTest::keyClicks(form->field(), "ok");
    click(form->saveButton());
    ASSERT_TRUE(waitClosed(GetParam()));
    EXPECT_EQ(notes(GetParam()), 1);
}

TEST_P(BothForms, InputBeyondFifteenHundredCharactersIsRefused)
{
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    // 1499 characters plus "bcd" keeps only "b", giving 1500; "cd" is dropped.
    form->field()->insertPlainText(QString(1499, 'a'));
    QTest::keyClicks(form->field(), "bcd");
    EXPECT_EQ(form->field()->toPlainText(), QString(1499, 'a') + "b");
    // Pasting at the limit adds nothing, so the length stays 1500.
    form->field()->insertPlainText(QStringLiteral("pasted"));
    EXPECT_EQ(form->field()->toPlainText().size(), 1500);
    EXPECT_EQ(form->findChild<QLabel *>("NoteCount")->text(), "1500/1500");
}

TEST_P(BothForms, ADoubleTapSavesOnce)
{
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    form->field()->setPlainText("Once");
    // The two clicks are sent back to back, before the first save can close the form.
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitClosed(GetParam()));
    // A second save would have been queued with the first; it has answered.
    settleDatabase();
    EXPECT_EQ(notes(GetParam()), 1);
}

TEST_P(BothForms, TheSameTextInTwoOpeningsMakesTwoRows)
{
    // Identical text saved in two separate openings is not merged, so it gives two rows.
    for (int i = 0; i < 2; ++i) {
        NoteFormWidget *form = open(GetParam());
        ASSERT_NE(form, nullptr);
        form->field()->setPlainText("Same");
        click(form->saveButton());
        ASSERT_TRUE(waitClosed(GetParam()));
    }
    EXPECT_EQ(notes(GetParam()), 2);
}

TEST_P(BothForms, CancelWritesNothing)
{
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    form->field()->setPlainText("Not kept");
    // Cancel returns to the page beneath and discards the typed text.
    click(form->cancelButton());
    ASSERT_TRUE(waitClosed(GetParam()));
    EXPECT_EQ(notes(GetParam()), 0);
}

TEST_P(BothForms, AFailedSaveKeepsTheTextAndSaysSo)
{
    // Inserts into the form's table fail until the trigger named fail_ plus the table is dropped.
    failInserts(GetParam() == Form::lesson ? "SessionNote" : "StudentNote");
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    form->field()->setPlainText("Keep me");
    click(form->saveButton());
    // Waits up to 5 s for the save to stop loading and a snack bar to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->saveButton()->loading() && !snackBar().isEmpty(); }, 5000));
    EXPECT_EQ(snackBar(), "The note could not be saved.");
    EXPECT_EQ(route(), formRoute(GetParam()));
    // The typed text survives the failure, so the same form can simply save again.
    EXPECT_EQ(form->field()->toPlainText(), "Keep me");

    // Saving again once writing works.
    exec(GetParam() == Form::lesson ? "DROP TRIGGER fail_SessionNote" : "DROP TRIGGER fail_StudentNote");
    // The same form instance is retried, with no reopening.
    click(form->saveButton());
    ASSERT_TRUE(waitClosed(GetParam()));
    EXPECT_EQ(notes(GetParam()), 1);
}

TEST_P(BothForms, TheFieldTakesTheFocus)
{
    NoteFormWidget *form = open(GetParam());
    ASSERT_NE(form, nullptr);
    // The window is activated so that the field's keyboard focus can be observed.
    window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->field()->hasFocus(); }, 2000));
    EXPECT_EQ(form->field()->placeholderText(), "Type your notes here");
    // The padding spaces are part of the button's expected text.
    EXPECT_EQ(form->saveButton()->text(), " Save ");
}

INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(Form::lesson, Form::student),
    [](const auto &info) { return formName(info.param); });

TEST_F(NoteTest, TheFormsShowTheirOwnTexts)
{
    ASSERT_NE(open(Form::lesson), nullptr);
    EXPECT_EQ(find<QLabel>("LessonNoteTitle")->text(), "Lesson Notes");
    EXPECT_EQ(find<QLabel>("LessonNoteCaption")->text(),
        "Notes entered here will be saved in the lesson notes section in Kelvo");
    // The student form is opened after the lesson form, and its route is waited for before its
    // labels are read.
    ASSERT_NE(open(Form::student), nullptr);
    ASSERT_TRUE(waitRoute("StudentNote"));
    auto *w = page<StudentNoteWidget>();
    EXPECT_EQ(w->findChild<QLabel *>("StudentNoteTitle")->text(), "Today's Notes");
    EXPECT_EQ(w->findChild<QLabel *>("StudentNoteCaption")->text(),
        "Notes entered here will be saved in the Student's Profile notes section in Kelvo.");
}

TEST_F(NoteTest, TheStudentHeaderShortensLongNamesAndShowsThePlaceholderPhoto)
{
    // 27 characters are cut to the first 26 followed by an ellipsis.
    ASSERT_NE(open(Form::student, QStringLiteral("Abcdefghij Klmnopqrst Uvwxy")), nullptr); // 27 characters
    auto *w = page<StudentNoteWidget>();
    EXPECT_EQ(w->findChild<QLabel *>("StudentNoteName")->text(), QStringLiteral("Abcdefghij Klmnopqrst Uvwx…"));
    // The header's photo widget shows its placeholder rather than an image.
    EXPECT_EQ(w->photo()->shown(), StudentImageWidget::Shown::placeholder);

    // A name of exactly 26 characters is shown as given.
    ASSERT_NE(open(Form::student, QStringLiteral("Abcdefghij Klmnopqrst Uvwx")), nullptr); // 26: unchanged
    w = page<StudentNoteWidget>();
    EXPECT_EQ(w->findChild<QLabel *>("StudentNoteName")->text(), QStringLiteral("Abcdefghij Klmnopqrst Uvwx"));
}
