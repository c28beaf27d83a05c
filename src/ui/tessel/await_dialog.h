#pragma once

#include <QCoroTask>

class QDialog;

// Opens `dialog` and waits for its answer (QDialog::Rejected when the dialog
// went away first). The dialog is deleted only after the answer came back: the
// awaited signal is delivered queued, and a dialog deleted on close would drop
// it and leave the caller waiting for ever. Read what you need from the dialog
// right after the await; it goes at the next turn of the event loop.
QCoro::Task<int> openAndAwait(QDialog *dialog);
