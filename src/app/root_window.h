#pragma once

#include <QCoroTask>
#include <QWidget>

class QStackedWidget;
class SessionExpiryListener;

// The application frame: the splash for two seconds, then the pages.
class RootWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RootWindow(QWidget *parent = nullptr);

    bool showingSplash() const;
    // Makes the router go to "/login" (the sign-in page replaces the stack).
    void goToLogin();

private:
    QCoro::Task<void> showSessionExpired();

    QStackedWidget *m_stack = nullptr;
    QWidget *m_splash = nullptr;
    QWidget *m_login = nullptr;
    SessionExpiryListener *m_sessionExpiry = nullptr;
};
