#pragma once

#include "db/database_error.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class FFRouter;
class SessionExpiryListener;
class WindowLossWatch;

// The application frame: owns the router for the whole run. The first route
// shows the splash for two seconds, then the sign-in page. During the start
// the window can show the same splash before the router exists (a launch). It opens full-screen
// on the screen it starts on, unless a developer asks for a window. A window
// the system destroys (closed by force, a compositor gone) is shown again as
// it was, a kiosk page behind the PIN lock.
class RootWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RootWindow(QWidget *parent = nullptr);
    // A start whose database could not be opened: the window shows why and
    // offers `startAgain`; once that has made a new database, the router starts.
    // With `continueWhenFree` the file is only held by another program: the
    // window says so and runs it, and the router starts once it is done.
    // Each returns what the window then says (empty: nothing).
    struct DatabaseProblem
    {
        QString reason;
        DatabaseTrouble trouble = DatabaseTrouble::other;
        std::function<QCoro::Task<QString>()> startAgain;
        std::function<QCoro::Task<QString>()> continueWhenFree = {};
    };
    RootWindow(DatabaseProblem problem, QWidget *parent = nullptr);

    // The window of a start still under way: the splash alone, without the
    // router (the interface has not started). `startInterface` or
    // `showDatabaseProblem` ends it.
    struct Launch
    {
    };
    explicit RootWindow(Launch, QWidget *parent = nullptr);
    // Starts the interface in a launch window: the router, the splash's two
    // seconds and the session-expiry listener, as the first constructor does.
    void startInterface();
    bool launching() const { return m_launch != nullptr; }

    // A problem found after the start (a damaged file): the kiosk's pages and
    // overlays give way to the page that says so, as at start. Once shown,
    // a second call changes nothing.
    void showDatabaseProblem(DatabaseProblem problem);

    // One sentence the person should read (a copy of the data kept aside), in
    // an alert over whatever shows, and over what opens while it is up (the
    // PIN lock of the sign-in page), until it is closed.
    void showNotice(const QString &text);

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
    void showEvent(QShowEvent *event) override;
    // Esc and the mouse Back button when no page control has the focus.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setUpFrame();
    void endLaunch();
    void addPage(QWidget *page);
    void showProblemPage(DatabaseProblem problem);
    void placeOnScreen();
    void startRouter();
    // Opens the PIN lock over the kiosk page, unless one is open.
    void lockKioskPage(const QString &why);
    // Makes the window anew after the system destroyed it.
    void comeBack();
    QCoro::Task<void> showSessionExpired();

    FFRouter *m_router = nullptr;
    QWidget *m_launch = nullptr;
    class DatabaseProblemWidget *m_problem = nullptr;
    SessionExpiryListener *m_sessionExpiry = nullptr;
    WindowLossWatch *m_lossWatch = nullptr;
};
