#include "ui/pages/main/login_model.h"

#include "api/login_token_refresh.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "db/sqlite_manager.h"
#include "ui/actions/log_out.h"
#include "ui/components/kept_copy_texts.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {
LoginModel::RetryPause &installedPause()
{
    static LoginModel::RetryPause pause;
    return pause;
}
}

std::chrono::milliseconds LoginModel::wipeRetryPause(int failedTries)
{
    constexpr std::chrono::milliseconds first { 1000 };
    constexpr std::chrono::milliseconds longest { 60000 };
    // Doubled for each try that failed before, up to the longest (past it, the shift would be no help).
    const int doublings = std::clamp(failedTries - 1, 0, 6);
    return std::min(longest, first * (1 << doublings));
}

void LoginModel::setRetryPause(RetryPause pause)
{
    installedPause() = std::move(pause);
}

LoginOpeningState LoginOpeningState::fromAppState()
{
    const FFAppState &s = FFAppState::instance();
    LoginOpeningState st;
    st.passwordStored = s.LoginDetails().Password.has_value();
    st.usernameStored = s.LoginDetails().Username.has_value();
    st.tokenRefreshFailed = s.tokenRefreshFailed;
    st.initialUploadFinished = s.initialUploadFinished();
    st.storeReadFailed = s.secureStoreReadFailed();
    st.schoolChosen = s.clientId() != 0;
    return st;
}

LoginOpening loginOpeningDecision(const LoginOpeningState &s)
{
    if (!s.passwordStored && !s.usernameStored)
        // A failed read is no proof that nothing is stored: never wipe on it.
        return s.storeReadFailed ? LoginOpening::StoreUnreadable : LoginOpening::WipeDevice;
    if (s.tokenRefreshFailed)
        return LoginOpening::SessionExpired;
    if (!s.passwordStored)
        return LoginOpening::ShowForm;
    return s.initialUploadFinished && s.schoolChosen ? LoginOpening::PinLock : LoginOpening::LoginRequired;
}

void LoginModel::initState(QObject *)
{
    txtPasswordVisibility = false;
}

std::optional<QString> LoginModel::txtUserameTextControllerValidator(const QString &text)
{
    if (text.isEmpty())
        return LoginTexts::kFieldRequired;
    return std::nullopt;
}

std::optional<QString> LoginModel::txtPasswordTextControllerValidator(const QString &text)
{
    if (text.isEmpty())
        return LoginTexts::kFieldRequired;
    return std::nullopt;
}

QString LoginModel::resetPasswordAddress()
{
    const QString root = InstallationSettings::instance().passwordResetRoot;
    if (root.isEmpty())
        return QString();
    QString host = root;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + LoginTexts::kResetPath;
}

QCoro::Task<bool> LoginModel::logIn(QWidget *context, QString username, QString password)
{
    // The last user's data is still here: nobody signs in over it.
    if (m_signingIn || m_wipePending)
        co_return false;
    m_signingIn = true;
    QPointer<LoginModel> self(this);
    QPointer<QWidget> ctx(context);

    showSnackBar(ctx, LoginTexts::kSubmitting, 4000, TesselTheme::of(ctx).primaryText(), QColor(0xFFEB7F1D));
    FFAppState::instance().shouldStopSync = false;
    QString result;
    try {
        auto signIn = loginTokenRefresh(username, password);
        result = co_await signIn;
    } catch (...) {
        // Not expected (failures are answers); the page must not stay busy.
        reportError(reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("logIn")));
        result = QStringLiteral("Failed");
    }
    if (!self)
        co_return true;
    m_signingIn = false;
    if (!ctx)
        co_return true; // the page has gone: no navigation from it
    hideCurrentSnackBar(ctx);
    if (result == QLatin1String("Success")) {
        if (FFRouter *router = FFRouter::of(ctx))
            router->go(QStringLiteral("Wait"));
        co_return true;
    }
    if (result.isEmpty())
        errorText.reset();
    else if (result == QLatin1String("Failed"))
        errorText = LoginTexts::kIncorrect;
    else
        errorText = result;
    co_return true;
}

void LoginModel::beginWipe()
{
    // Nobody signs in while the wipe runs, either: a file another program
    // holds is waited for, and a sign-in meanwhile would land on the last
    // user's data.
    if (!m_wipePending) {
        m_wipePending = true;
        emit wipeChanged();
    }
}

void LoginModel::wipeFailed(const EmptyingFailure &failure)
{
    // Logged once per cause, not once a try.
    if (!m_lastFailure || !m_lastFailure->sameCause(failure))
        qCWarning(lcUi).noquote() << QStringLiteral("The device is not emptied: ") + failure.why;
    m_lastFailure = failure;
    m_nextPause = wipeRetryPause(++m_failedTries);
    // A damaged file is not tried again: its own page takes over.
    std::optional<QTime> nextTry;
    if (failure.trouble != DatabaseTrouble::damaged)
        nextTry = Clock::instance().nowLocal().addMSecs(m_nextPause.count()).time();
    errorText = KeptCopyTexts::notEmptied(failure.trouble, failure.copyFailed, nextTry);
    emit wipeChanged();
}

QCoro::Task<bool> LoginModel::tryWipe()
{
    QPointer<LoginModel> self(this);
    // Rows not yet sent are never lost: the data guard keeps the whole file
    // aside first, and empties nothing when it cannot. The wipe is all or
    // nothing for the device: the app state is reset only once the database
    // is empty, so the next user never meets the last one's rows.
    QList<GuardOutcome> kept;
    beginWipe();
    try {
        QCoro::Task<QList<GuardOutcome>> clearing
            = SQLiteManager::instance().clearDatabase(DestructiveStep::SignedOutWipe);
        kept = co_await clearing;
    } catch (const std::exception &e) {
        if (self)
            wipeFailed(EmptyingFailure::of(e));
        co_return false;
    }
    if (!self)
        co_return true;
    if (!kept.isEmpty())
        errorText = KeptCopyTexts::kept(kept.constFirst());
    else
        errorText.reset();
    co_await clearAppState();
    if (!self)
        co_return true;
    m_wipePending = false;
    emit wipeChanged();
    co_return true;
}

QCoro::Task<void> LoginModel::wipeDevice()
{
    QPointer<LoginModel> self(this);
    // The log-out that opened this page met the cause already (and logged
    // it): it is said at once, and the first try of this page waits its pause.
    if (const std::optional<EmptyingFailure> known = takeLogOutClearFailure()) {
        beginWipe();
        m_lastFailure = known;
        wipeFailed(*known);
    } else {
        QCoro::Task<bool> first = tryWipe();
        if (co_await first || !self)
            co_return;
    }
    fireAndForget(retryWipe(), QStringLiteral("the device's wipe, tried again"));
}

QCoro::Task<void> LoginModel::retryWipe()
{
    QPointer<LoginModel> self(this);
    // A damaged file does not mend itself: its own page takes over.
    while (self && m_lastFailure && m_lastFailure->trouble != DatabaseTrouble::damaged) {
        // Another program's write ends, space is freed, a medium becomes
        // writable again; a cause that stays is tried less and less often.
        const RetryPause pauseFor = installedPause();
        QCoro::Task<void> pause
            = pauseFor ? pauseFor(m_nextPause) : delay(std::chrono::duration<double>(m_nextPause).count());
        co_await pause;
        if (!self)
            co_return;
        QCoro::Task<bool> again = tryWipe();
        if (co_await again)
            co_return;
    }
}
