#include "ui/pages/admin/student_action_options_model.h"

#include "db/sqlite_manager.h"
#include "ui/components/admin_common.h"
#include "ui/ui_logging.h"

#include <QDebug>

StudentActionOptionsModel::StudentActionOptionsModel(StudentActionTarget target, QObject *parent)
    : TesselModel(parent)
    , m_target(std::move(target))
{
}

QCoro::Task<bool> StudentActionOptionsModel::write(bool booking) const
{
    const StudentActionTarget t = m_target;
    try {
        SQLiteManager &db = SQLiteManager::instance();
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

void StudentActionOptionsModel::requestSync()
{
    requestAdminSync(1);
}
