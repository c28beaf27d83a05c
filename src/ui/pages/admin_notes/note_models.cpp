/*
 * Models behind the two note pages: a shared base that creates the icon bar model, installs the
 * required-text rule and lets at most one write succeed per opening. The lesson and student
 * subclasses each wrap one SQLiteManager call, stamped with the logged-in username, and pass it to
 * saveOnce, which runs it, reports an exception on the given widget and records success.
 */
#include "ui/pages/admin_notes/note_models.h"

#include "core/app_state.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/admin_notes/admin_notes_common.h"

#include <QPointer>
#include <QWidget>
#include <exception>

std::optional<QString> noteValidator(const std::optional<QString> &text)
{
    // Missing or empty text fails; whitespace alone passes.
    if (!text || text->isEmpty())
        return QStringLiteral("Field is required");
    return std::nullopt;
}

void NoteModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    textControllerValidator = noteValidator;
}

void NoteModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

QCoro::Task<bool> NoteModel::saveOnce(std::function<QCoro::Task<void>()> write, QWidget *context)
{
    // A write already running, or one that has succeeded, makes every later call return false
    // without writing.
    if (m_busy || m_saved)
        co_return false;
    m_busy = true;
    QPointer<NoteModel> self(this);
    QPointer<QWidget> ctx(context);
    // The model or the widget may be gone when the await resumes, so both are reached only through
    // their guards.
    try {
        QCoro::Task<void> written = write();
        co_await written;
    } catch (const std::exception &e) {
        // A failure clears the busy flag, so the user can try the same note again.
        if (self)
            self->m_busy = false;
        reportDatabaseFailure(ctx, QStringLiteral("The note could not be saved."), e.what());
        co_return false;
    }
    // True is returned even if the model was destroyed meanwhile, since the write itself
    // succeeded.
    if (self) {
        self->m_busy = false;
        self->m_saved = true;
    }
    co_return true;
}

QCoro::Task<bool> LessonNoteModel::save(qint64 sessionId, QString note, QWidget *context)
{
    return saveOnce(
        [sessionId, note] {
            // The username is read when the write starts, not when save was called.
            return SQLiteManager::instance().addSessionNote(
                note, sessionId, FFAppState::instance().LoginDetails().username());
        },
        context);
}

void StudentNoteModel::initState(QObject *view)
{
    NoteModel::initState(view);
    studentImageModel = new StudentImageModel(this);
}

void StudentNoteModel::dispose()
{
    NoteModel::dispose();
    if (studentImageModel)
        studentImageModel->disposeModel();
}

QCoro::Task<bool> StudentNoteModel::save(qint64 clientId, QString note, qint64 personId, QWidget *context)
{
    return saveOnce(
        [clientId, note, personId] {
            return SQLiteManager::instance().addStudentNote(
                clientId, note, personId, FFAppState::instance().LoginDetails().username());
        },
        context);
}
