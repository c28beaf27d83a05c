/*
 * Runs a sign-in check when the app state notifies while a token is held and its refresh has
 * failed. The flags m_checking and m_dialogOpen allow only one check or dialog at a time.
 * checkFinished is emitted when a check ends or its dialog opens.
 */
#include "app/session_expiry_listener.h"

#include "core/app_state.h"
#include "core/async.h"

SessionExpiryListener::SessionExpiryListener(FFAppState &state, RefreshFn refresh, DialogFn showDialog,
                                             QObject *parent)
    : QObject(parent), m_state(state), m_refresh(std::move(refresh)), m_showDialog(std::move(showDialog))
{
    connect(&m_state, &FFAppState::changed, this, &SessionExpiryListener::onNotified);
}

void SessionExpiryListener::onNotified()
{
    if (m_checking || m_dialogOpen)
        return; // the running check or the open dialog already answers this notification
    if (m_state.token().isEmpty() || !m_state.tokenRefreshFailed)
        return;
    m_checking = true;
    fireAndForget(check(), QStringLiteral("session expiry check"));
}

QCoro::Task<void> SessionExpiryListener::check()
{
    // The listener can be destroyed while the coroutine is suspended, so members are touched only
    // after self proves it still exists.
    QPointer<SessionExpiryListener> self(this);
    QString answer;
    try {
        answer = co_await m_refresh(m_state.LoginDetails().username(), m_state.LoginDetails().password());
    } catch (...) {
        if (self) {
            m_checking = false;
            emit checkFinished();
        }
        // The flag is cleared before rethrowing, so a later notification can start a new check.
        throw;
    }
    if (!self)
        co_return;
    m_checking = false;
    if (answer == QLatin1String("PasswordChanged")) {
        m_state.update([this] { m_state.tokenRefreshFailed = false; });
        m_state.updateLoginDetailsStruct([](LoginDetailsStruct &d) { d.Password.reset(); });
        m_state.shouldStopSync = true;
        if (m_showDialog) {
            m_dialogOpen = true;
            // Emitted before the dialog is awaited: the check is over, and m_dialogOpen alone now
            // blocks new checks until the dialog closes.
            emit checkFinished();
            co_await m_showDialog();
            if (self)
                m_dialogOpen = false;
            co_return;
        }
    }
    emit checkFinished();
}
