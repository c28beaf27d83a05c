#pragma once

#include "ui/tessel/tessel_dialog.h"

#include <QCoroTask>
#include <QString>

class QPushButton;

// A small question with a title, a text and two actions, "no" first, drawn by
// the kit over its page. Esc, or a tap beside it, answers neither, which
// callers take as no.
class ConfirmDialog : public TesselDialog
{
    Q_OBJECT

public:
    ConfirmDialog(
        const QString &title, const QString &content, const QString &noText, const QString &yesText, QWidget *parent);

    // Opens the dialog and completes with true only for the yes action.
    static QCoro::Task<bool> ask(
        QWidget *parent, QString objectName, QString title, QString content, QString noText, QString yesText);

    QString content() const { return text(); }
    QPushButton *noButton() const { return m_no; }
    QPushButton *yesButton() const { return m_yes; }

private:
    QPushButton *m_no = nullptr;
    QPushButton *m_yes = nullptr;
};
