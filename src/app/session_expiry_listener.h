#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class FFAppState;

// Watches the app state for the whole run: while a token is held and a token
// refresh has failed, it signs in again with the stored credentials; when the
// password was changed on the server it forgets the password, stops the sync
// and asks for the dialog. One check runs at a time, and at most one dialog
// is open.
class SessionExpiryListener : public QObject
{
    Q_OBJECT

public:
    // `showDialog` shows "Session Expired" and completes when it is closed.
    using DialogFn = std::function<QCoro::Task<void>()>;
    // Signs in again with the given credentials (loginTokenRefresh in the application).
    using RefreshFn = std::function<QCoro::Task<QString>(QString, QString)>;
    SessionExpiryListener(FFAppState &state, RefreshFn refresh, DialogFn showDialog, QObject *parent = nullptr);

    bool checkRunning() const { return m_checking; }

signals:
    void checkFinished();

private:
    void onNotified();
    QCoro::Task<void> check();

    FFAppState &m_state;
    RefreshFn m_refresh;
    DialogFn m_showDialog;
    bool m_checking = false;
    bool m_dialogOpen = false;
};
