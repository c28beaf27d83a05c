#include "app/root_window.h"

#include "api/login_token_refresh.h"
#include "app/session_expiry_listener.h"
#include "core/app_state.h"

#include <QCoroSignal>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QWidget *makeSplash()
{
    auto *splash = new QLabel(QStringLiteral("Rostela"));
    splash->setObjectName(QStringLiteral("splash"));
    splash->setAlignment(Qt::AlignCenter);
    QFont f = splash->font();
    f.setPointSize(36);
    splash->setFont(f);
    return splash;
}

// Seam: the router's "Login" page takes this place.
QWidget *makeLoginPlaceholder()
{
    auto *page = new QLabel(QStringLiteral("Login"));
    page->setObjectName(QStringLiteral("LoginPage"));
    page->setAlignment(Qt::AlignCenter);
    return page;
}
}

RootWindow::RootWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Rostela"));
    setObjectName(QStringLiteral("RootWindow"));
    resize(1280, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_splash = makeSplash();
    m_login = makeLoginPlaceholder();
    m_stack->addWidget(m_splash);
    m_stack->addWidget(m_login);

    QTimer::singleShot(2000, this, [this] { m_stack->setCurrentWidget(m_login); });

    // Registered after the first frame; lives as long as the window.
    QTimer::singleShot(0, this, [this] {
        m_sessionExpiry = new SessionExpiryListener(
            FFAppState::instance(), loginTokenRefresh, [this] { return showSessionExpired(); }, this);
    });
}

bool RootWindow::showingSplash() const
{
    return m_stack->currentWidget() == m_splash;
}

void RootWindow::goToLogin()
{
    m_stack->setCurrentWidget(m_login);
}

QCoro::Task<void> RootWindow::showSessionExpired()
{
    QPointer<RootWindow> self(this);
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Session Expired"),
                                QStringLiteral("Your session has expired.\nPlease re-enter your credentials."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("SessionExpiredDialog"));
    QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("SessionExpiredOk"));
    box->setEscapeButton(static_cast<QAbstractButton *>(nullptr)); // only "OK" closes it
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    if (self)
        goToLogin();
}
