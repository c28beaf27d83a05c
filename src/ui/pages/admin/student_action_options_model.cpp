/*
 * Writes the popup's booking or attendance change through SQLite and runs the popup's action
 * sequence: the write, a timed success sheet, a close request and an admin sync. The target is
 * fixed at construction and copied for each write.
 */
#include "ui/pages/admin/student_action_options_model.h"

#include "db/sqlite_manager.h"
#include "ui/components/admin_common.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QWidget>

StudentActionOptionsModel::StudentActionOptionsModel(StudentActionTarget target, QObject *parent)
    : TesselModel(parent)
    , m_target(std::move(target))
{
}

QCoro::Task<bool> StudentActionOptionsModel::write(bool booking) const
{
    // The copy lives in the coroutine frame, so the write's values stay valid even if the model
    // goes away during the await.
    const StudentActionTarget t = m_target;
    try {
        SQLiteManager &db = SQLiteManager::instance();
        // booking picks markBookingStatus with bookValue; otherwise markAttendance is called with
        // attendValue.
        QCoro::Task<void> w = booking ? db.markBookingStatus(t.bookValue, t.personId, t.sessionDate, t.sessionId)
                                      : db.markAttendance(t.attendValue, t.personId, t.sessionDate, t.sessionId);
        co_await w;
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Changing the booking or attendance failed: ")
                + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<bool> StudentActionOptionsModel::act(QPointer<QWidget> popup, bool booking)
{
    QPointer<StudentActionOptionsModel> self(this);
    QCoro::Task<bool> writing = write(booking);
    const bool written = co_await writing;
    // A failed write returns before any sheet, close or sync.
    if (!written)
        co_return false;
    if (self && popup) {
        QCoro::Task<void> shown = showTimedSuccess(popup, QStringLiteral("You're all set!"));
        co_await shown;
    }
    if (self)
        emit self->closeRequested();
    // The popup may have gone with its page meanwhile: the change still goes up.
    requestSync();
    co_return true;
}

void StudentActionOptionsModel::requestSync()
{
    // Static, so act can call it after the model has been destroyed.
    requestAdminSync(1);
}
