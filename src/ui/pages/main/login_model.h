#pragma once

#include "db/database_error.h"
#include "ui/actions/log_out.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// What the sign-in page finds in the app state when it opens.
struct LoginOpeningState
{
    bool passwordStored = false;
    bool usernameStored = false;
    bool tokenRefreshFailed = false;
    bool initialUploadFinished = false;
    // The secure store could not be read: what is stored is unknown.
    bool storeReadFailed = false;
    // A school was chosen ("Proceed" on the first-download page, or the
    // school chooser). A start-up sync can complete a run on a device whose
    // first setup was left on that page; without a school it is unfinished.
    bool schoolChosen = true;

    static LoginOpeningState fromAppState();
};

enum class LoginOpening {
    WipeDevice, // nothing stored: reset the app state, empty the database
    StoreUnreadable, // looked like nothing stored, but the store failed: keep everything
    ShowForm, // just the form
    SessionExpired, // the "Session Expired " alert
    LoginRequired, // the "Login Required" alert
    PinLock, // straight to the PIN lock
};

LoginOpening loginOpeningDecision(const LoginOpeningState &state);

// The exact texts of the page.
namespace LoginTexts {
inline const QString kFieldRequired = QStringLiteral("Field is required");
inline const QString kSubmitting = QStringLiteral("Submitting login details...");
inline const QString kIncorrect = QStringLiteral("Error: The username and/or password is incorrect.");
inline const QString kStoreUnreadable
    = QStringLiteral("The stored sign-in details could not be read. Nothing has been deleted.");
inline const QString kSessionExpiredTitle = QStringLiteral("Session Expired ");
inline const QString kSessionExpiredText
    = QStringLiteral("Your session has expired.\nPlease re-enter your credentials.");
inline const QString kLoginRequiredTitle = QStringLiteral("Login Required");
inline const QString kLoginRequiredText
    = QStringLiteral("Please login with your password first so the app can complete the initial setup.");
inline const QString kResetPath = QStringLiteral("/Login.aspx?ReturnUrl=%2fDefault.aspx");
}

// State and actions of the sign-in page.
class LoginModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // The message above the form after a failed sign-in (unset at first).
    std::optional<QString> errorText;
    bool txtPasswordVisibility = false;

    // Fields empty -> "Field is required", else nothing (no trimming).
    static std::optional<QString> txtUserameTextControllerValidator(const QString &text);
    static std::optional<QString> txtPasswordTextControllerValidator(const QString &text);

    // True while a sign-in runs; a second one is refused meanwhile.
    bool signingIn() const { return m_signingIn; }

    // Signs in with the typed credentials; "Success" goes to "Wait", any other
    // answer becomes the error text. Returns false when a sign-in was already
    // running (and nothing was done).
    QCoro::Task<bool> logIn(QWidget *context, QString username, QString password);

    // The address behind "Reset Password (opens Kelvo)"; empty when the
    // installation names no site.
    static QString resetPasswordAddress();

    // What the page does when nothing is stored: rows not yet sent are first
    // kept in a copy of the database file (the notice says where, or that
    // they could not be), then the database and the app state are emptied.
    // All or nothing: when the database cannot be emptied (the copy failed,
    // another program holds the file, the disk is full, the file takes no
    // writes) nothing is reset, the error text says why and when it is tried
    // again, sign-in is refused, and the wipe is tried again by itself until
    // it succeeds (a damaged file is left to its own page), each pause twice
    // the last, up to a minute. It is logged once per cause, not once a try.
    // After a log-out whose clearing failed, that failure is said at once and
    // the first try waits its pause. Returns after the first try.
    QCoro::Task<void> wipeDevice();
    // True while the device is being emptied or could not be: no sign-in meanwhile.
    bool wipePending() const { return m_wipePending; }

    // The pause after the `failedTries`th failed try: 1 s, doubling to a minute.
    static std::chrono::milliseconds wipeRetryPause(int failedTries);
    // How a pause is waited for; a test installs its own (an empty one
    // restores the timer).
    using RetryPause = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    static void setRetryPause(RetryPause pause);

signals:
    // The wipe began, failed or succeeded.
    void wipeChanged();

protected:
    void initState(QObject *view) override;

private:
    QCoro::Task<bool> tryWipe();
    QCoro::Task<void> retryWipe();
    void beginWipe();
    void wipeFailed(const EmptyingFailure &failure);

    bool m_signingIn = false;
    bool m_wipePending = false;
    // The cause of the last failed try, and how many have failed.
    std::optional<EmptyingFailure> m_lastFailure;
    int m_failedTries = 0;
    std::chrono::milliseconds m_nextPause { 0 };
};
