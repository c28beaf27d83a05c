/*
 * Tests the note and appointment models without their pages. Each coroutine is run to its end with
 * runSync, and then the database is read through the fixture's count and query helpers. The note
 * tests show three things: a lesson note model takes one save per init, a student note row holds
 * the ids it was given, and a failed insert reports through the snack bar and can be saved again
 * later. The appointment model is loaded for one date and then another, and its list is replaced
 * each time.
 */
#include "admin_notes_fixture.h"
#include "support/database_gate.h"
#include "ui/pages/admin_notes/appointment_list_model.h"
#include "ui/pages/admin_notes/note_models.h"

// The models of the staff note and appointment pages on their own: the note
// field's rule, one write per opening, a failed write that can be tried
// again, and the day's appointments.
namespace {
class NoteModels : public AdminNotes
{
protected:
    // Both counts cover the whole table, so the expected 1 after a save needs each test to start
    // with no notes.
    qint64 sessionNotes() { return count("SELECT COUNT(*) FROM SessionNote"); }
    qint64 studentNotes() { return count("SELECT COUNT(*) FROM StudentNote"); }
};
}

TEST(NoteValidator, RequiresSomeTextAndTakesBlanks)
{
    // A missing value and a null QString both count as absent. A single blank passes, so the rule
    // checks only that text is there, not its trimmed content.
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
    // Both saves are created before either is run. The second, for the same id, is expected to
    // fail even though it is run first, while the first still succeeds, so the refusal does not
    // depend on which one finishes first.
    QCoro::Task<bool> first = lesson.save(7, QStringLiteral("Worked on kata"), nullptr);
    QCoro::Task<bool> second = lesson.save(7, QStringLiteral("Again"), nullptr);
    EXPECT_FALSE(runSync(std::move(second)));
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_TRUE(lesson.saved());
    // Once a save has succeeded, any later save from the same opening is refused as well.
    EXPECT_FALSE(runSync(lesson.save(7, QStringLiteral("Later"), nullptr)));
    // Waits for queued database work before counting, so a late second write would still show in
    // the count.
    settleDatabase();
    EXPECT_EQ(sessionNotes(), 1);
    lesson.disposeModel();

    StudentNoteModel student;
    student.init(nullptr);
    EXPECT_NE(student.studentImageModel, nullptr);
    EXPECT_TRUE(runSync(student.save(4, QStringLiteral("Needs a new belt"), -3, nullptr)));
    // The query joins PersonId, ClientId and UserName with '/'. The expected -3/4/frontdesk shows
    // that save's first argument, 4, is stored as ClientId and its third, -3, as PersonId.
    EXPECT_EQ(db().query("SELECT PersonId || '/' || ClientId || '/' || UserName AS Ids FROM StudentNote", {})
                  .first()
                  .value(QLatin1String("Ids"))
                  .toString(),
        QStringLiteral("-3/4/frontdesk"));
    student.disposeModel();
}

TEST_F(NoteModels, AFailedWriteSavesNothingAndMayBeTriedAgain)
{
    failInserts("StudentNote");
    StudentNoteModel student;
    student.init(nullptr);
    // A failing insert must make save return false and leave saved() false, so the model can be
    // saved again.
    EXPECT_FALSE(runSync(student.save(4, QStringLiteral("Note"), -3, window())));
    EXPECT_FALSE(student.saved());
    EXPECT_EQ(snackBar(), QStringLiteral("The note could not be saved."));
    // Drops the trigger that failInserts installed, so the same save on the same model is expected
    // to succeed now.
    exec("DROP TRIGGER fail_StudentNote");
    EXPECT_TRUE(runSync(student.save(4, QStringLiteral("Note"), -3, window())));
    EXPECT_EQ(studentNotes(), 1);
    student.disposeModel();
}

TEST_F(NoteModels, TheAppointmentListReadsTheDayOfTheCurrentSchool)
{
    occurrence(7, kDate, "10:00 - 11:00", "Juniors");
    person(5, "Eve", "Prospect", QVariant(), 16);
    appointment(-1, 5, 7, kDate, 0, "Trial", "10:00 - 11:00");
    // The same person on the following day must not appear in the list for the 12th.
    appointment(-7, 5, 7, "2025-03-13", 0, "Trial", "10:00 - 11:00");
    AppointmentListModel model;
    model.init(nullptr);
    // Before any load there is no result, so a page can tell "not loaded yet" apart from "loaded
    // empty".
    EXPECT_FALSE(model.loadResult.has_value());
    runSync(model.load(QDate(2025, 3, 12), nullptr));
    ASSERT_TRUE(model.loadResult.has_value());
    ASSERT_EQ(model.appointments.size(), 1);
    EXPECT_EQ(model.appointments.first().personId(), 5);
    EXPECT_EQ(model.appointments.first().sessionName(), QStringLiteral("Juniors"));
    // A date with no rows empties the list instead of keeping the earlier day's appointments.
    runSync(model.load(QDate(2025, 3, 14), nullptr));
    EXPECT_TRUE(model.appointments.isEmpty());
    model.disposeModel();
}
