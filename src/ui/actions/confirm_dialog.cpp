/*
 * Builds the two-button confirmation and asks it as an awaitable question that yields true only
 * for yes.
 */
#include "ui/actions/confirm_dialog.h"
#include "ui/tessel/await_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

ConfirmDialog::ConfirmDialog(
    const QString &title, const QString &content, const QString &noText, const QString &yesText, QWidget *parent)
    : TesselDialog(parent, title, content)
{
    titleLabel()->setObjectName(QStringLiteral("ConfirmDialogTitle"));
    textLabel()->setObjectName(QStringLiteral("ConfirmDialogContent"));
    m_no = addButton(noText, QDialog::Rejected, ButtonLook::outlined, QStringLiteral("ConfirmDialogNo"));
    m_yes = addButton(yesText, QDialog::Accepted, ButtonLook::filled, QStringLiteral("ConfirmDialogYes"));
}

QCoro::Task<bool> ConfirmDialog::ask(
    QWidget *parent, QString objectName, QString title, QString content, QString noText, QString yesText)
{
    // A QPointer becomes null if the dialog is destroyed while it is open, instead of dangling.
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, content, noText, yesText, parent);
    dialog->setObjectName(objectName);
    const int result = co_await openAndAwait(dialog);
    // Any result other than Accepted, including a close without an answer, yields false.
    co_return result == QDialog::Accepted;
}
