#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QString>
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
    // they could not be), then the app state and the database are emptied.
    // A failed copy empties nothing.
    QCoro::Task<void> wipeDevice();

protected:
    void initState(QObject *view) override;

private:
    bool m_signingIn = false;
};
