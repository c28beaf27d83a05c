#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

class FFRouter;
class SessionExpiryListener;
class WindowLossWatch;

// The application frame: owns the router for the whole run. The first route
// shows the splash for two seconds, then the sign-in page. It opens full-screen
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
        std::function<QCoro::Task<QString>()> startAgain;
        std::function<QCoro::Task<QString>()> continueWhenFree = {};
    };
    RootWindow(DatabaseProblem problem, QWidget *parent = nullptr);

    // One sentence the person should read (a copy of the data kept aside), in
    // an alert over whatever shows.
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
    void placeOnScreen();
    void startRouter();
    // Opens the PIN lock over the kiosk page, unless one is open.
    void lockKioskPage(const QString &why);
    // Makes the window anew after the system destroyed it.
    void comeBack();
    QCoro::Task<void> showSessionExpired();

    FFRouter *m_router = nullptr;
    SessionExpiryListener *m_sessionExpiry = nullptr;
    WindowLossWatch *m_lossWatch = nullptr;
};
