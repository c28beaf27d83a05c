/*
 * Opens the staff lock each time the footer asks for it: a coroutine awaits navBioPin, then tells
 * the footer the lock has closed, whether it ended normally or by an exception. A QPointer keeps a
 * deleted footer from being touched.
 */
#include "ui/actions/staff_lock_request.h"

#include "core/async.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/lock/staff_lock.h"

#include <QPointer>

namespace {
QCoro::Task<void> runLock(VarnFooterWidget *footer)
{
    const QPointer<VarnFooterWidget> self(footer);
    try {
        co_await navBioPin(footer);
    } catch (...) {
        if (self)
            self->lockClosed();
        throw;
    }
    if (self)
        self->lockClosed();
}
}

VarnFooterWidget *openStaffLockOnRequest(VarnFooterWidget *footer)
{
    QObject::connect(footer, &VarnFooterWidget::lockRequested, footer,
        [footer] { fireAndForget(runLock(footer), QStringLiteral("VarnFooter double tap")); });
    return footer;
}
