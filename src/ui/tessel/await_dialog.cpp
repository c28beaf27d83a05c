/*
 * Opens the dialog, waits for its finished signal, then returns Rejected if it is gone, otherwise
 * schedules its deletion and returns its result.
 */
#include "ui/tessel/await_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

QCoro::Task<int> openAndAwait(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return QDialog::Rejected;
    guard->deleteLater();
    co_return result;
}
