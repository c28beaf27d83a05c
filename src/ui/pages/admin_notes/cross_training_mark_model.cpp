/*
 * Writes one cross-training addition and runs its confirmation: after a successful write the model
 * marks itself saved, shows the success sheet for the display time, closes it, asks its dialog to
 * close and requests a track-1 sync.
 */
#include "ui/pages/admin_notes/cross_training_mark_model.h"

#include "core/async.h"
#include "db/queries/local_writes.h"
#include "db/sqlite_manager.h"
#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/pages/admin_notes/admin_notes_common.h"

#include <QPointer>
#include <QWidget>
#include <exception>

QCoro::Task<bool> CrossTrainingMarkModel::mark(CrossTrainingMarkParams params, bool attended, QWidget *context)
{
    // m_busy stops a second tap during a write and m_saved any tap after a success, so one model
    // records at most one addition.
    if (m_busy || m_saved)
        co_return false;
    m_busy = true;
    QPointer<CrossTrainingMarkModel> self(this);
    QPointer<QWidget> ctx(context);

    CrossTrainingMark mark;
    mark.sessionId = params.sessionId;
    mark.personId = params.personId;
    mark.sessionOnly = params.sessionOnly;
    mark.sessionDate = params.sessionDate;
    mark.isProspect = params.isProspect == 1;
    mark.sessionName = params.sessionName;
    mark.sessionTime = params.sessionTime;
    mark.clientId = params.clientId;
    mark.attended = attended;
    try {
        QCoro::Task<void> written = SQLiteManager::instance().crossTrainingMark(mark);
        co_await written;
    } catch (const std::exception &e) {
        // Only m_busy is reset here, so the same dialog can try again after a failure.
        if (self)
            self->m_busy = false;
        reportDatabaseFailure(ctx, QStringLiteral("The addition could not be saved. Nothing was recorded."), e.what());
        co_return false;
    }
    if (self) {
        self->m_saved = true;
        self->m_busy = false;
        emit self->written();
    }

    // A tap on the success sheet outside its panel closes the sheet early.
    QPointer<ResultSheet> sheet = ctx ? openStaffResultSheet(ctx, new SuccessWidget(QStringLiteral("You're all set!")))
                                      : QPointer<ResultSheet>();
    QCoro::Task<void> wait = delay(messageDisplaySeconds());
    co_await wait;
    // The sheet may be null when the context was already gone.
    closeResultSheet(sheet);
    if (self)
        emit self->closeRequested();
    // Requested after the wait even when the model or the context was deleted meanwhile.
    requestAdminSync(1);
    co_return true;
}
