#include "app/root_window.h"
#include "ui/tessel/await_dialog.h"

#include "api/login_token_refresh.h"
#include "app/app_logging.h"
#include "app/app_routes.h"
#include "app/session_expiry_listener.h"
#include "core/app_state.h"
#include "core/async.h"
#include "platform/window_loss.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"
#include "ui/pages/main/database_problem_widget.h"
#include "ui/pages/main/initial_page.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

namespace {
// The system's text scale: the font DPI against the standard 96.
double systemTextScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

constexpr QSize kDeveloperWindow { 1280, 800 };

// "WxH" (1280x800) as a size; the developer's window when it cannot be read.
QSize windowSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool wideOk = false;
    bool highOk = false;
    const QSize size = parts.size() == 2 ? QSize(parts.at(0).toInt(&wideOk), parts.at(1).toInt(&highOk)) : QSize();
    if (wideOk && highOk && size.width() > 0 && size.height() > 0)
        return size;
    if (!text.isEmpty())
        qCWarning(lcApp).noquote() << QStringLiteral("Not a window size (WIDTHxHEIGHT): \"%1\"; the window is %2x%3")
                                          .arg(text)
                                          .arg(kDeveloperWindow.width())
                                          .arg(kDeveloperWindow.height());
    return kDeveloperWindow;
}

// The window a developer asked for instead of the full screen: "--window WxH"
// (or "--window=WxH") among the arguments, else ROSTELA_WINDOW=WxH. None: the full screen.
std::optional<QSize> requestedWindow(const QStringList &arguments, const QString &environment)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--window"))
            return windowSize(arguments.value(i + 1));
        if (a.startsWith(QLatin1String("--window=")))
            return windowSize(a.mid(int(qstrlen("--window="))));
    }
    if (!environment.isEmpty())
        return windowSize(environment);
    return std::nullopt;
}
}

QPalette RootWindow::basePalette(bool dark)
{
    const TesselTheme &t = dark ? TesselTheme::dark() : TesselTheme::light();
    QPalette pal;
    pal.setColor(QPalette::Window, t.primaryBackground());
    pal.setColor(QPalette::WindowText, t.primaryText());
    pal.setColor(QPalette::Base, t.secondaryBackground());
    pal.setColor(QPalette::AlternateBase, t.primaryBackground());
    pal.setColor(QPalette::Text, t.primaryText());
    pal.setColor(QPalette::Button, t.secondaryBackground());
    pal.setColor(QPalette::ButtonText, t.primaryText());
    pal.setColor(QPalette::Highlight, t.primary());
    pal.setColor(QPalette::HighlightedText, t.secondaryText());
    pal.setColor(QPalette::PlaceholderText, t.primaryText().lighter(dark ? 70 : 160));
    pal.setColor(QPalette::ToolTipBase, t.secondaryBackground());
    pal.setColor(QPalette::ToolTipText, t.primaryText());
    return pal;
}

RootWindow::RootWindow(QWidget *parent) : QWidget(parent)
{
    setUpFrame();
    startRouter();
}

RootWindow::RootWindow(DatabaseProblem problem, QWidget *parent) : QWidget(parent)
{
    setUpFrame();
    showProblemPage(std::move(problem));
}

RootWindow::RootWindow(Launch, QWidget *parent) : QWidget(parent)
{
    setUpFrame();
    m_launch = makeSplashView();
    layout()->addWidget(m_launch);
}

void RootWindow::addPage(QWidget *page)
{
    layout()->addWidget(page);
    // In a window already on screen (a launch's, or one whose page gave way
    // to a problem), the page shows and takes its place now, not an event later.
    if (isVisible()) {
        page->show();
        layout()->activate();
    }
}

void RootWindow::endLaunch()
{
    if (!m_launch)
        return;
    // Within one event: the next frame shows what replaces it, with no frame between.
    delete m_launch;
    m_launch = nullptr;
}

void RootWindow::startInterface()
{
    if (m_router || m_problem)
        return;
    endLaunch();
    startRouter();
}

void RootWindow::showProblemPage(DatabaseProblem problem)
{
    endLaunch();
    TesselFonts::ensureLoaded();
    auto *page = problem.continueWhenFree
        ? DatabaseProblemWidget::inUse(std::move(problem.continueWhenFree), std::move(problem.startAgain), this)
        : new DatabaseProblemWidget(problem.reason, problem.trouble, std::move(problem.startAgain), this);
    m_problem = page;
    addPage(page);
    connect(page, &DatabaseProblemWidget::startedAgain, this, [this, page](const QString &notice) {
        page->hide();
        page->deleteLater();
        m_problem = nullptr;
        startRouter();
        if (!notice.isEmpty())
            showNotice(notice);
    });
}

void RootWindow::showDatabaseProblem(DatabaseProblem problem)
{
    if (m_problem)
        return;
    // Everything over the kiosk goes with it: overlays, lock screens, sheets.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child == m_router || child == m_launch)
            continue;
        child->hide();
        child->deleteLater();
    }
    if (m_router) {
        m_router->hide();
        m_router->deleteLater();
        m_router = nullptr;
    }
    if (m_sessionExpiry) {
        m_sessionExpiry->deleteLater();
        m_sessionExpiry = nullptr;
    }
    showProblemPage(std::move(problem));
}

void RootWindow::setUpFrame()
{
    setWindowTitle(QStringLiteral("Rostela"));
    setObjectName(QStringLiteral("RootWindow"));
    placeOnScreen();

    // The theme mode is read once, here; the whole frame follows it.
    TesselTheme::setAppliedThemeMode(TesselTheme::themeMode());
    TesselTheme::setSystemTextScale(systemTextScale());
    // The application's palette too: widgets under a style sheet, and windows of
    // their own (menus, pop-ups), take their unstyled colours from it, not from this frame.
    const QPalette pal = basePalette(TesselTheme::isDark());
    QApplication::setPalette(pal);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window keeps the screen's size (or the one asked for): a page never
    // stretches it past the screen's edge.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void RootWindow::placeOnScreen()
{
    const std::optional<QSize> window
        = requestedWindow(QCoreApplication::arguments(), qEnvironmentVariable("ROSTELA_WINDOW"));
    if (window) {
        resize(*window);
        return;
    }
    // The kiosk fills the screen new windows open on (the primary one); its
    // pages' size rules follow that screen. The geometry too, for a system
    // without a window manager.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        setScreen(s);
        setGeometry(s->geometry());
    }
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void RootWindow::startRouter()
{
    // Registered once the interface starts: the splash of a launch needs no text.
    TesselFonts::ensureLoaded();
    m_router = createRouter(this);
    addPage(m_router);
    m_router->setFocus();

    QTimer::singleShot(2000, this, [] { AppStateNotifier::instance().stopShowingSplashImage(); });

    // Registered after the first frame; lives as long as the window.
    QTimer::singleShot(0, this, [this] {
        m_sessionExpiry = new SessionExpiryListener(
            FFAppState::instance(), loginTokenRefresh, [this] { return showSessionExpired(); }, this);
    });
}

bool RootWindow::showsStudentPage() const
{
    const FFRoute *route = m_router ? m_router->route(m_router->currentRouteName()) : nullptr;
    return route && route->studentPage;
}

void RootWindow::closeEvent(QCloseEvent *event)
{
    // A close request (Alt+F4, a window manager's button) is not a way out of
    // the kiosk: it opens the PIN lock, as the footer's double tap does.
    if (!showsStudentPage()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    lockKioskPage(QStringLiteral("close request on a kiosk page"));
}

void RootWindow::lockKioskPage(const QString &why)
{
    for (const PinPadWidget *pad : findChildren<PinPadWidget *>(Qt::FindDirectChildrenOnly))
        if (!pad->isFinished())
            return;
    QWidget *page = m_router ? m_router->currentPage() : nullptr;
    fireAndForget(navBioPin(page ? page : this), why);
}

void RootWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_lossWatch && windowHandle()) {
        m_lossWatch = new WindowLossWatch(windowHandle());
        connect(m_lossWatch, &WindowLossWatch::lost, this, &RootWindow::comeBack);
    }
}

void RootWindow::comeBack()
{
    // The system destroyed the window (a window closed by force, a compositor
    // that went down): the kiosk shows itself again, as it was, and a kiosk
    // page behind the PIN lock, since nobody asked to leave it.
    qCWarning(lcApp) << "The window was destroyed by the system; it is shown again";
    hide();
    if (QWindow *native = windowHandle())
        native->destroy();
    placeOnScreen();
    show();
    raise();
    activateWindow();
    if (showsStudentPage())
        lockKioskPage(QStringLiteral("kiosk window shown again"));
}

void RootWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_router && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)) {
        m_router->handleBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RootWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_router && event->button() == Qt::BackButton) {
        m_router->handleBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool RootWindow::showingSplash() const
{
    const auto *initial = m_router ? qobject_cast<const InitialPage *>(m_router->currentPage()) : nullptr;
    return initial && initial->showingSplash();
}

void RootWindow::goToLogin()
{
    if (m_router)
        m_router->goLocation(QStringLiteral("/login"));
}

namespace {
// Keeps a notice above whatever the window shows after it (a PIN lock opened
// by the page beneath), so it can be read, until it is closed.
class StayOnTop : public QObject
{
public:
    StayOnTop(QWidget *window, QWidget *notice) : QObject(notice), m_window(window), m_notice(notice)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::ChildAdded) {
            // The new child shows and raises itself after it was added.
            QTimer::singleShot(0, this, [this] {
                if (m_notice && m_notice->isVisible())
                    m_notice->raise();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_notice;
};
}

void RootWindow::showNotice(const QString &text)
{
    auto *box = TesselDialog::alert(this, QStringLiteral("DataKeptNotice"), QStringLiteral("Local data kept"), text,
        QStringLiteral("OK"), true);
    new StayOnTop(this, box);
    // Nothing waits for its answer.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->open();
}

QCoro::Task<void> RootWindow::showSessionExpired()
{
    QPointer<RootWindow> self(this);
    // Only "OK" closes it.
    auto *box = TesselDialog::alert(this, QStringLiteral("SessionExpiredDialog"), QStringLiteral("Session Expired"),
        QStringLiteral("Your session has expired.\nPlease re-enter your credentials."), QStringLiteral("OK"), false);
    box->buttons().constFirst()->setObjectName(QStringLiteral("SessionExpiredOk"));
    co_await openAndAwait(box);
    if (self)
        goToLogin();
}
