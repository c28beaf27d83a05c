/*
 * The sign-in page: a centred column of icon, title, error row, username and password fields with
 * their messages, the reset link and the log-out and Login buttons, all bound to the LoginModel it
 * creates. refresh() rebuilds the changeable state from FFAppState and the model each time either
 * signals a change. After the first frame, FirstShowOpening runs runOpening, which acts on
 * loginOpeningDecision (wipe, warning, alert or PIN lock), then refreshes and emits
 * openingFinished. submit checks both fields before handing them to the model's logIn, and
 * refreshes once it answers.
 */
#include "ui/pages/main/login_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/utilities.h"
#include "ui/actions/log_out.h"
#include "ui/components/first_show_opening.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/lock/staff_lock.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_link.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QAction>
#include <QFontMetrics>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by captions, fields, messages, the error row and the button row, so they all line up in
// one column.
constexpr int kFieldWidth = 400;

// A height above zero fits the image inside width by height, keeping its aspect; zero scales to
// the width alone (the banner: 150 wide, any height). A resource that fails to load leaves an
// empty, centred label rather than failing.
QLabel *imageLabel(const QString &resource, int width, int height, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QPixmap pm(resource);
    if (!pm.isNull())
        label->setPixmap(height > 0 ? pm.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    : pm.scaledToWidth(width, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The colour goes into a style sheet only when the style names one; otherwise the label keeps the
// palette's text colour.
QLabel *textLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font());
    if (style.color)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color->name()));
    return label;
}
}

LoginWidget::LoginWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<LoginModel>(this))
{
    setObjectName(QStringLiteral("Login"));
    const TesselTheme &theme = TesselTheme::of(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    // This stretch and the one before the banner share the spare height equally, so the form stays
    // vertically centred and the banner sits at the bottom.
    column->addStretch(1);

    QLabel *icon = imageLabel(QStringLiteral(":/images/Varn_icon_PANTONE_716.png"), 150, 150, this);
    icon->setObjectName(QStringLiteral("LoginIcon"));
    // Fixed, so the layout neither grows nor shrinks the icon whatever the window's size.
    icon->setFixedSize(150, 150);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel *title = textLabel(QStringLiteral("Login"), theme.headlineMedium(), this);
    title->setObjectName(QStringLiteral("LoginTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);

    // Centred by stretches, not by alignment: an aligned row is asked its
    // height at the column's width, not at its own.
    auto *errorLine = new QHBoxLayout;
    errorLine->addStretch(1);
    errorLine->addWidget(buildErrorRow());
    errorLine->addStretch(1);
    column->addLayout(errorLine);
    // addFields and buildButtons set m_username, m_password, m_login, m_logOut and m_buttonRow;
    // the connections below and refresh() dereference them, so these builds must come first.
    addFields(column);
    column->addWidget(buildResetLink(), 0, Qt::AlignHCenter);
    column->addWidget(buildButtons(), 0, Qt::AlignHCenter);

    // Enter in a field presses "Login": the button ignores presses while it runs.
    connect(m_username, &QLineEdit::returnPressed, m_login, &QAbstractButton::click);
    connect(m_password, &QLineEdit::returnPressed, m_login, &QAbstractButton::click);

    column->addStretch(1);
    QLabel *banner = imageLabel(QStringLiteral(":/images/Powered_by_VARN_v2.png"), 150, 0, this);
    banner->setObjectName(QStringLiteral("LoginPoweredBy"));
    column->addWidget(banner, 0, Qt::AlignHCenter);

    // Any app-state change (stored username, for one) and each step of the wipe redraw the page.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &LoginWidget::refresh);
    connect(m_model.get(), &LoginModel::wipeChanged, this, &LoginWidget::refresh);
    // After the first frame, once per page.
    m_opening = new FirstShowOpening(
        this, QStringLiteral("Login opening"), [this] { return runOpening(); },
        [this] {
            refresh();
            emit openingFinished();
        });
    // Sets the first look before the opening runs; the opening's end calls refresh again because
    // runOpening may have set the error text.
    refresh();
}

LoginWidget::~LoginWidget() = default;

bool LoginWidget::openingDone() const
{
    return m_opening->isDone();
}

// The message above the form after a failed sign-in.
QWidget *LoginWidget::buildErrorRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("LoginErrorRow"));
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    auto *info = new QLabel(m_errorRow);
    info->setPixmap(TesselIcon::solid(0xF05A, 20).pixmap(TesselTheme::of(this).errorText(), devicePixelRatioF()));
    errorLine->addWidget(info);
    TextStyle errorStyle = theme.bodyMedium();
    errorStyle.color = TesselTheme::of(this).errorText();
    auto *error = new MessageLabel(errorStyle, m_errorRow);
    error->setObjectName(QStringLiteral("LoginError"));
    errorLine->addWidget(error, 1);
    // Room for two lines, kept while no message shows: the form stays where it
    // is when a sign-in's answer shows. A longer sentence (the wipe's) takes
    // the lines it needs.
    error->keepRoomForLines(2);
    m_error = error;
    // Same width as the fields, so the message wraps at the form's width instead of widening the
    // column.
    m_errorRow->setFixedWidth(kFieldWidth);
    keepRoomWhenHidden(m_errorRow);
    return m_errorRow;
}

// The user name and password, each with its caption and message; the eye shows the password.
void LoginWidget::addFields(QVBoxLayout *column)
{
    const TesselTheme &theme = TesselTheme::of(this);
    // The widgets are written through references to the member pointers, so each call fills the
    // matching pair of members. Each field's message starts hidden; submit shows it.
    const auto addField = [&](const QString &label, const QString &name, QLineEdit *&field, QLabel *&error) {
        QLabel *caption = textLabel(label, theme.bodyMedium(), this);
        caption->setFixedWidth(kFieldWidth);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        field = new QLineEdit(this);
        field->setObjectName(name);
        field->setFixedWidth(kFieldWidth);
        field->setMinimumHeight(kTextFieldHeight);
        field->setFont(theme.bodyLarge().font());
        column->addWidget(field, 0, Qt::AlignHCenter);
        TextStyle es = theme.bodySmall();
        es.color = TesselTheme::of(this).errorText();
        auto *message = new MessageLabel(es, this);
        message->setObjectName(name + QStringLiteral("Error"));
        message->setFixedWidth(kFieldWidth);
        message->keepRoomForLines(1);
        message->hide();
        error = message;
        column->addWidget(error, 0, Qt::AlignHCenter);
    };
    addField(QStringLiteral("Username"), QStringLiteral("LoginUsername"), m_username, m_usernameError);
    m_username->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Prefilled from the stored details; refresh then makes the field read-only when a username is
    // stored.
    m_username->setText(FFAppState::instance().LoginDetails().username());
    addField(QStringLiteral("Password"), QStringLiteral("LoginPassword"), m_password, m_passwordError);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);

    // The eye is the field's own button: Tab reaches it after the field, a tap
    // leaves the focus where it was.
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("LoginPasswordVisibility"));
    // addAction makes a QToolButton inside the line edit; it is found among the action's
    // associated objects to name it and to give it TabFocus, so a click does not take the focus.
    for (QObject *shown : m_eye->associatedObjects())
        if (auto *button = qobject_cast<QToolButton *>(shown)) {
            button->setObjectName(QStringLiteral("LoginPasswordVisibilityButton"));
            button->setFocusPolicy(Qt::TabFocus);
        }
    // The choice lives in the model; refresh applies the echo mode and swaps the icon, which is
    // empty until the first refresh.
    connect(m_eye, &QAction::triggered, this, [this] {
        m_model->txtPasswordVisibility = !m_model->txtPasswordVisibility;
        refresh();
    });
}

QWidget *LoginWidget::buildResetLink()
{
    auto *reset
        = new TesselLink(QStringLiteral("Reset Password (opens Kelvo)"), TesselTheme::of(this).bodyMedium(), this);
    reset->setObjectName(QStringLiteral("LoginResetPassword"));
    connect(reset, &QAbstractButton::clicked, this, &LoginWidget::openResetPage);
    return reset;
}

// Log-out and Login, spread evenly across the fields' column.
QWidget *LoginWidget::buildButtons()
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPointer<LoginWidget> self(this);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("LoginButtons"));
    row->setFixedWidth(kFieldWidth);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_buttonRow = buttons;
    buttons->setSpacing(0); // only the stretches part the buttons
    // Item order in the row: 0 stretch, 1 log-out, 2 stretch, 3 Login, 4 stretch. refresh sets
    // item 2's stretch: with a username stored, the three gaps share 1:1:1; without it, item 2
    // gets 0 and Login sits centred between stretches 0 and 4.
    buttons->addStretch(1);
    m_logOut = new TesselIconButton(
        TesselIcon::solid(0xF2F5, 30, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            // The button may outlive the page; self is checked before the log-out and again after
            // it, since the page can be destroyed while it runs.
            if (!self)
                co_return;
            co_await logOut(self);
            if (self)
                self->refresh();
        },
        row);
    m_logOut->setObjectName(QStringLiteral("LoginLogOut"));
    m_logOut->setToolTip(QStringLiteral("Log Out"));
    buttons->addWidget(m_logOut);
    buttons->addStretch(1);
    FFButtonOptions options;
    options.width = 150;
    options.height = 50;
    options.color = theme.primary();
    options.textStyle = theme.titleSmall();
    options.textStyle.color = QColor(Qt::white);
    options.borderRadius = FFBorderRadius::circular(8);
    m_login = new FFButtonWidget(
        QStringLiteral("Login"), options,
        [self]() -> QCoro::Task<void> {
            // submit runs only while the page exists; it returns at once when a field is empty.
            if (self)
                co_await self->submit();
        },
        row);
    m_login->setObjectName(QStringLiteral("LoginButton"));
    buttons->addWidget(m_login);
    buttons->addStretch(1);
    return row;
}

void LoginWidget::refresh()
{
    const TesselTheme &theme = TesselTheme::of(this);
    // Both the read-only state and the log-out button follow whether a username is stored, not
    // whether the field has text.
    const bool usernameStored = FFAppState::instance().LoginDetails().Username.has_value();
    m_username->setReadOnly(usernameStored);
    // The text in the theme's colour: a style sheet alone left it black, unreadable on the dark fill.
    m_username->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }")
                                  .arg((usernameStored ? theme.lineColor() : theme.primaryBackground()).name(),
                                      theme.primaryText().name()));
    m_logOut->setVisible(usernameStored);
    // Spread evenly: without the log-out button, the space beside it goes too.
    m_buttonRow->setStretch(2, usernameStored ? 1 : 0);

    const bool visible = m_model->txtPasswordVisibility;
    // Read each time from the model, so the eye's toggle and any other refresh agree.
    m_password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye while the password shows, a struck-out one while hidden.
    m_eye->setIcon(
        QIcon(TesselIcon::regular(visible ? 0xF06E : 0xF070, 18).pixmap(theme.primaryText(), devicePixelRatioF())));
    m_eye->setToolTip(visible ? QStringLiteral("Hide password") : QStringLiteral("Show password"));

    // Nobody signs in over the last user's data while it cannot be emptied.
    m_login->setEnabled(!m_model->wipePending());

    // An unset error text becomes empty, which hides the row.
    const QString error = m_model->errorText.value_or(QString());
    m_error->setText(error);
    m_errorRow->setVisible(!error.isEmpty());
    update();
}

QCoro::Task<void> LoginWidget::runOpening()
{
    // The decision is read once, from the app state at the time the opening runs, and kept in
    // m_decision.
    const LoginOpening decision = loginOpeningDecision(LoginOpeningState::fromAppState());
    m_decision = decision;
    switch (decision) {
    case LoginOpening::WipeDevice: {
        // wipeDevice returns after its first try, so the opening ends then; any retries run on
        // without it, and each step's wipeChanged refreshes the page.
        QCoro::Task<void> wiping = m_model->wipeDevice();
        co_await wiping;
        break;
    }
    case LoginOpening::StoreUnreadable:
        qCWarning(lcUi) << "The secure store could not be read; the device is not wiped";
        // Not shown at once: the opening's end refreshes the page, which puts the text in the
        // error row.
        m_model->errorText = LoginTexts::kStoreUnreadable;
        break;
    case LoginOpening::ShowForm:
        break;
    case LoginOpening::SessionExpired:
        showAlert(
            QStringLiteral("SessionExpiredAlert"), LoginTexts::kSessionExpiredTitle, LoginTexts::kSessionExpiredText);
        break;
    case LoginOpening::LoginRequired:
        showAlert(
            QStringLiteral("LoginRequiredAlert"), LoginTexts::kLoginRequiredTitle, LoginTexts::kLoginRequiredText);
        break;
    case LoginOpening::PinLock:
        // The lock stays up on its own; the page does not wait for it.
        fireAndForget(navBioPin(this), QStringLiteral("navBioPin"));
        break;
    }
}

void LoginWidget::showAlert(const QString &objectName, const QString &title, const QString &text)
{
    // Esc, or a tap beside it, closes it too.
    auto *box = TesselDialog::alert(this, objectName, title, text, QStringLiteral("Ok"), true);
    // open() does not block; the box deletes itself once finished, whichever way it was closed.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->open();
}

void LoginWidget::openResetPage()
{
    // Empty when the installation names no reset site: a snack bar says so and nothing is opened.
    const QString address = LoginModel::resetPasswordAddress();
    if (address.isEmpty()) {
        qCWarning(lcUi) << "No password reset site is configured (PasswordResetRoot)";
        showSnackBar(this, QStringLiteral("Password reset is not configured on this installation."));
        return;
    }
    try {
        launchURL(address);
    } catch (const std::exception &e) {
        // A failure to open the address is logged only; the page goes on.
        qCWarning(lcUi).noquote() << QString::fromUtf8(e.what());
    }
}

void LoginWidget::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the fields takes the focus (and the on-screen keyboard) away.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    // The focus is cleared before the base class sees the press.
    QWidget::mousePressEvent(event);
}

QCoro::Task<void> LoginWidget::submit()
{
    QPointer<LoginWidget> self(this);
    // Both fields are checked before either result is used, so both messages show at once; the
    // text is not trimmed.
    const std::optional<QString> userError = LoginModel::txtUserameTextControllerValidator(m_username->text());
    const std::optional<QString> passError = LoginModel::txtPasswordTextControllerValidator(m_password->text());
    m_usernameError->setText(userError.value_or(QString()));
    m_usernameError->setVisible(userError.has_value());
    m_passwordError->setText(passError.value_or(QString()));
    m_passwordError->setVisible(passError.has_value());
    if (userError || passError)
        co_return;
    QPointer<LoginModel> model(m_model.get());
    // logIn refuses while a sign-in or wipe runs; either way the page refreshes after, since the
    // error text may have changed.
    auto signIn = model->logIn(this, m_username->text(), m_password->text());
    co_await signIn;
    // The page may have gone during the sign-in (on "Success" the router moves to "Wait").
    if (!self)
        co_return;
    refresh();
}
