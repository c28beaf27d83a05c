#pragma once

#include "ui/tessel/tessel_overlay.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

// The kiosk's alert: a title, one line of text and one "Ok" button that only
// closes it. It lies over the whole window, takes every tap and the keyboard
// focus, so nothing under it reacts while it is up. It waits for a student's
// tap: a newer scan closes it as "Ok" would.
class KioskAlert : public TesselOverlay
{
    Q_OBJECT

public:
    KioskAlert(QWidget *window, const QString &title, const QString &text, bool barrierDismissible);

    // Shows the alert over the window of `context` and completes when it has
    // been closed (at once when there is no window to show it in).
    static QCoro::Task<void> show(QWidget *context, QString title, QString text, bool barrierDismissible = false);
    // Shows it and returns it, for a caller that may close it itself; null
    // when there is no window to show it in.
    static KioskAlert *open(QWidget *context, const QString &title, const QString &text, bool barrierDismissible);
    // Completes when `alert` has closed (at once when it has already gone).
    static QCoro::Task<void> untilClosed(QPointer<KioskAlert> alert);

    QString title() const;
    QString text() const;
    QPushButton *okButton() const { return m_ok; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    // Closes the alert (as "Ok" does).
    void dismiss() { done(QDialog::Accepted); }

protected:
    void pressed(QMouseEvent *event) override;
    void keyPressed(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_barrierDismissible = false;
};

// The alerts now open over the window of `context`, topmost last.
QList<KioskAlert *> openKioskAlerts(const QWidget *context);
