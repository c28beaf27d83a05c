#pragma once

#include "ui/pages/main/login_model.h"

#include <QCoroTask>
#include <QWidget>

class FFButtonWidget;
class FirstShowOpening;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TesselIconButton;

// The sign-in page (route "Login"). After its first frame it decides from
// the app state whether to open the PIN lock, warn, wipe the device or just
// offer the form. Object names: LoginUsername, LoginPassword,
// LoginPasswordVisibility (the eye action), LoginUsernameError,
// LoginPasswordError, LoginError, LoginResetPassword, LoginLogOut,
// LoginButton, SessionExpiredAlert, LoginRequiredAlert.
class LoginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWidget(QWidget *parent = nullptr);
    ~LoginWidget() override;

    LoginModel *model() const { return m_model.get(); }
    // The decision taken on opening, once it has run.
    std::optional<LoginOpening> openingDecision() const { return m_decision; }
    // Completes when the opening decision's work has ended.
    bool openingDone() const;

    // Validates the form and signs in (the "Login" button and Enter).
    QCoro::Task<void> submit();

signals:
    void openingFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildErrorRow();
    void addFields(QVBoxLayout *column);
    QWidget *buildResetLink();
    QWidget *buildButtons();
    void refresh();
    QCoro::Task<void> runOpening();
    void showAlert(const QString &objectName, const QString &title, const QString &text);
    void openResetPage();

    TesselModelHandle<LoginModel> m_model;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QAction *m_eye = nullptr;
    QLabel *m_usernameError = nullptr;
    QLabel *m_passwordError = nullptr;
    QWidget *m_errorRow = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QLabel *m_error = nullptr;
    TesselIconButton *m_logOut = nullptr;
    FFButtonWidget *m_login = nullptr;
    FirstShowOpening *m_opening = nullptr;
    std::optional<LoginOpening> m_decision;
};
