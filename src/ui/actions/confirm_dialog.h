#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QPushButton;

// A small modal question with a title, a text and two actions, "no" first.
// Esc (or closing it) answers neither, which callers take as no.
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(
        const QString &title, const QString &content, const QString &noText, const QString &yesText, QWidget *parent);

    // Opens the dialog and completes with true only for the yes action.
    static QCoro::Task<bool> ask(
        QWidget *parent, QString objectName, QString title, QString content, QString noText, QString yesText);

    QString title() const;
    QString content() const;
    QPushButton *noButton() const { return m_no; }
    QPushButton *yesButton() const { return m_yes; }

private:
    QPushButton *m_no = nullptr;
    QPushButton *m_yes = nullptr;
    QString m_title;
    QString m_content;
};
