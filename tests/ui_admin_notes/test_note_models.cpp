/*
 * Tests the note models directly, with no page open. It covers the validator's required rule, a
 * LessonNoteModel that takes one save per opening, the ids and user name a StudentNoteModel
 * writes, and a write refused by the database that leaves the model unsaved so that the same model
 * can save again. Saves are run to completion with runSync, and rows are counted afterwards.
 */
#include "admin_notes_fixture.h"
#include "support/database_gate.h"
#include "ui/pages/admin_notes/note_models.h"

// The note models on their own: the field's rule, one write per opening, and
// a failed write that can be tried again.
namespace {
class NoteModels : public AdminNotes
{
protected:
    // Counts every row in the table, whatever session or person it belongs to, so it reads as the
    // total that the test's own saves produced.
    qint64 sessionNotes() { return count("SELECT COUNT(*) FROM SessionNote"); }
    qint64 studentNotes() { return count("SELECT COUNT(*) FROM StudentNote"); }
};
}

TEST(NoteValidator, RequiresSomeTextAndTakesBlanks)
{
    // Only an absent or empty string is refused. A single blank passes, so the rule asks for any
    // character, not visible text.
    EXPECT_EQ(noteValidator(std::nullopt), std::optional<QString>("Field is required"));
    EXPECT_EQ(noteValidator(QString()), std::optional<QString>("Field is required"));
    EXPECT_EQ(noteValidator(QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(noteValidator(QStringLiteral("Kata")), std::nullopt);
}

TEST_F(NoteModels, EachNoteIsWrittenOncePerOpening)
{
    LessonNoteModel lesson;
    lesson.init(nullptr);
    EXPECT_EQ(lesson.textControllerValidator(QString()), std::optional<QString>("Field is required"));
    // Both saves are created before either is run. Running the second first gives false while the
    // first still writes, so the one-write rule holds even when the later call finishes first.
    QCoro::Task<bool> first = lesson.save(7, QStringLiteral("Worked on kata"), nullptr);
    QCoro::Task<bool> second = lesson.save(7, QStringLiteral("Again"), nullptr);
    EXPECT_FALSE(runSync(std::move(second)));
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_TRUE(lesson.saved());
    // Once a save has succeeded, later saves on the same model return false and write nothing.
    EXPECT_FALSE(runSync(lesson.save(7, QStringLiteral("Later"), nullptr)));
    // Lets any queued write land before counting, so a stray second row would be seen.
    settleDatabase();
    EXPECT_EQ(sessionNotes(), 1);
    lesson.disposeModel();

    StudentNoteModel student;
    student.init(nullptr);
    EXPECT_NE(student.studentImageModel, nullptr);
    // Person -3 and client 4 are written exactly as passed. The user name expected below,
    // frontdesk, does not come from save's arguments.
    EXPECT_TRUE(runSync(student.save(4, QStringLiteral("Needs a new belt"), -3, nullptr)));
    // Joining the three columns with '/' lets one string comparison check all of them.
    EXPECT_EQ(db().query("SELECT PersonId || '/' || ClientId || '/' || UserName AS Ids FROM StudentNote", {})
                  .first()
                  .value(QLatin1String("Ids"))
                  .toString(),
              QStringLiteral("-3/4/frontdesk"));
    student.disposeModel();
}

TEST_F(NoteModels, AFailedWriteSavesNothingAndMayBeTriedAgain)
{
    // Makes inserts into StudentNote fail until the trigger fail_StudentNote is dropped.
    failInserts("StudentNote");
    StudentNoteModel student;
    student.init(nullptr);
    // A window is passed here so the failure can be shown as a snack bar.
    EXPECT_FALSE(runSync(student.save(4, QStringLiteral("Note"), -3, window())));
    EXPECT_FALSE(student.saved());
    EXPECT_EQ(snackBar(), QStringLiteral("The note could not be saved."));
    exec("DROP TRIGGER fail_StudentNote");
    // The same model is tried again after the failure and now writes one row.
    EXPECT_TRUE(runSync(student.save(4, QStringLiteral("Note"), -3, window())));
    EXPECT_EQ(studentNotes(), 1);
    student.disposeModel();
}
