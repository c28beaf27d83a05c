#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

class FFRouter;
class SessionExpiryListener;

// The application frame: owns the router for the whole run. The first route
// shows the splash for two seconds, then the sign-in page. It opens full-screen
// on the screen it starts on, unless a developer asks for a window.
class RootWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RootWindow(QWidget *parent = nullptr);
    // A start whose database could not be opened: the window shows why and
    // offers `startAgain`; once that has made a new database, the router starts.
    struct DatabaseProblem
    {
        QString reason;
        std::function<QCoro::Task<void>()> startAgain;
    };
    RootWindow(DatabaseProblem problem, QWidget *parent = nullptr);

    bool showingSplash() const;
    // The current page is one of the students' pages, which only the staff lock
    // leaves (as its route is marked in the route table).
    bool showsStudentPage() const;
    // Makes the router go to "/login" (the sign-in page replaces the stack).
    void goToLogin();
    // Null while a database problem is shown.
    FFRouter *router() const { return m_router; }

    // The base palette the application frame uses for a brightness.
    static QPalette basePalette(bool dark);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc and the mouse Back button when no page control has the focus.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setUpFrame();
    void placeOnScreen();
    void startRouter();
    QCoro::Task<void> showSessionExpired();

    FFRouter *m_router = nullptr;
    SessionExpiryListener *m_sessionExpiry = nullptr;
};
