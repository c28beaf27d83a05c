/*
 * Keeps the appointment list's state: initState makes the icon bar's model, dispose releases it,
 * and load reads one day's appointments for the current client into the model.
 */
#include "ui/pages/admin_notes/appointment_list_model.h"

#include "core/app_state.h"
#include "db/queries/admin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/pages/admin_notes/admin_notes_common.h"

#include <QPointer>
#include <QWidget>
#include <exception>

void AppointmentListModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
}

void AppointmentListModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

QCoro::Task<void> AppointmentListModel::load(QDate date, QWidget *context)
{
    // Both may be deleted while the read is awaited, so each is checked through a guarded pointer
    // afterwards.
    QPointer<AppointmentListModel> self(this);
    QPointer<QWidget> ctx(context);
    QList<QryAppointmentListRow> rows;
    bool failed = false;
    try {
        QCoro::Task<QList<QryAppointmentListRow>> read = SQLiteManager::instance().qryAppointmentList(
            date.toString(QStringLiteral("yyyy-MM-dd")), FFAppState::instance().clientId());
        rows = co_await read;
    } catch (const std::exception &e) {
        reportDatabaseFailure(ctx, kReadFailed, e.what());
        failed = true;
    }
    // A deleted model stores nothing; on failure `rows` is still empty, so the list is cleared and
    // readFailed is set.
    if (!self)
        co_return;
    readFailed = failed;
    loadResult = rows;
    appointments = rows;
}
