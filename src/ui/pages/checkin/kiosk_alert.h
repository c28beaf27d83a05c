#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The kiosk's alert: a title, one line of text and one "Ok" button that only
// closes it. It lies over the whole window, takes every tap and the keyboard
// focus, so nothing under it reacts while it is up.
class KioskAlert : public QWidget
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
    void dismiss();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_barrierDismissible = false;
    bool m_closed = false;
};

// The alerts now open over the window of `context`, topmost last.
QList<KioskAlert *> openKioskAlerts(const QWidget *context);
