/*
 * Builds the settings menu: an icon bar with log-out, a title, three switches and a list of rows
 * that open other pages. The switches show the model's copies, and refresh puts those copies into
 * the controls after each change and on every app-state change. Switch taps go through the model,
 * which writes the settings record; the screen-awake and biometric switches start coroutines
 * without waiting on them. Rows push their route on the router of the page on top, except the PIN
 * row, which runs the PIN change flow. The coroutines guard against running twice with flags, and
 * against the widget being gone with QPointer checks after each await.
 */
#include "ui/pages/settings/settings_main_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "platform/keep_awake.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/lock/staff_lock.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr char32_t kForwardArrow = 0xF054;
// The PIN row's route; open() runs the PIN flow for it instead of pushing a page.
const QString kPinRow = QStringLiteral("PIN");
}

SettingsMainWidget::SettingsMainWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SettingsMainModel>(this))
{
    setObjectName(QStringLiteral("SettingsMain"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    // The model's copies must be filled before the switches are built and refresh runs below.
    m_model->readSettings();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    IconBarOptions bar;
    bar.showLogout = true;
    auto *iconBar = makeIconBar(bar, wrapWithModel(m_model->iconBarModel), this);
    connect(iconBar, &IconBarWidget::logOutRequested, this,
        [this] { fireAndForget(logOutOnce(), QStringLiteral("TesselIconButton IconBarLogOut")); });
    page->addWidget(iconBar);

    auto *title = styledLabel(QStringLiteral("Settings"), settingsText(this, 28, 500), this);
    title->setObjectName(QStringLiteral("SettingsTitle"));
    title->setAlignment(Qt::AlignCenter);
    // Room below the letters (the g's tail) before the divider.
    title->setContentsMargins(0, 0, 0, 10);
    page->addWidget(title);
    page->addWidget(settingsDivider(this));

    QBoxLayout *column = scrollingColumn(this, page);
    const QPointer<SettingsMainWidget> self(this);

    m_personImage = addSwitchRow(column, QStringLiteral("SettingsPersonImage"), QStringLiteral("Person Image"),
        QStringLiteral("Display student or prospect photos in admin mode"));
    // clicked carries the state after a tap. setChecked in refresh does not emit clicked, so
    // refresh cannot loop back here.
    connect(m_personImage, &QAbstractButton::clicked, this, [this](bool on) {
        m_model->setPersonImage(on);
        refresh();
    });
    m_screenAwake = addSwitchRow(column, QStringLiteral("SettingsScreenAwake"), QStringLiteral("Screen Awake"),
        QStringLiteral("Prevent the screen from sleeping"));
    connect(m_screenAwake, &QAbstractButton::clicked, this,
        [this](bool on) { fireAndForget(screenAwakeChanged(on), QStringLiteral("Screen Awake switch")); });
    m_biometricAuth = addSwitchRow(column, QStringLiteral("SettingsBiometricAuth"),
        QStringLiteral("Biometric Authentication"), QStringLiteral("Enable fingerprint or facial recognition"));
    connect(m_biometricAuth, &QAbstractButton::clicked, this, [this](bool on) {
        fireAndForget(biometricAuthChanged(on), QStringLiteral("Biometric Authentication switch"));
    });

    addNavigationRow(column, QStringLiteral("Sync"), QStringLiteral("Sync"), QStringLiteral("Syncing data"), true);
    addNavigationRow(column, QStringLiteral("DiagnosticsPage"), QStringLiteral("Diagnostics Upload"),
        QStringLiteral("Send database to support"), true);
    // PIN gets a drawn arrow, not a button, so the row itself is its only tap target.
    addNavigationRow(column, kPinRow, QStringLiteral("PIN"), QStringLiteral("Set up or change app PIN code"), false);
    addNavigationRow(column, QStringLiteral("MessageDisplayTime"), QStringLiteral("Message Display Time"),
        QStringLiteral("Duration of attendance success/failure message on screen"), true);
    addNavigationRow(column, QStringLiteral("SoundOptions"), QStringLiteral("Sound Options"),
        QStringLiteral("Enable sound for attendance status messages"), true);
    // About has no description, so addNavigationRow gives it no divider; the line below closes the
    // list.
    addNavigationRow(column, QStringLiteral("About"), QStringLiteral("About"), QString(), true);
    column->addWidget(settingsDivider(this, 0.3));

    // An app-state change re-applies the model's copies, not fresh values from the record, since
    // readSettings runs only in the constructor.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &SettingsMainWidget::refresh);
    refresh();
}

SettingsMainWidget::~SettingsMainWidget() = default;

QStringList SettingsMainWidget::rowRoutes()
{
    // The same routes, in the same order, as the rows the constructor adds.
    return { QStringLiteral("Sync"), QStringLiteral("DiagnosticsPage"), kPinRow, QStringLiteral("MessageDisplayTime"),
        QStringLiteral("SoundOptions"), QStringLiteral("About") };
}

SettingsSwitch *SettingsMainWidget::addSwitchRow(
    QBoxLayout *column, const QString &name, const QString &label, const QString &description)
{
    // A title line with the switch at the right, the label taking the spare width; below it a
    // faded description and a thin divider.
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 8, 0, 0);
    line->addWidget(styledLabel(label, settingsText(this, 20), this), 1);
    auto *toggle = new SettingsSwitch(this);
    toggle->setObjectName(name);
    line->addWidget(toggle);
    column->addLayout(line);
    auto *text = styledLabel(description, settingsText(this, 14, 400, 0.5), this);
    text->setContentsMargins(0, 0, 0, 8);
    column->addWidget(text);
    column->addWidget(settingsDivider(this, 0.3));
    return toggle;
}

void SettingsMainWidget::addNavigationRow(
    QBoxLayout *column, const QString &route, const QString &label, const QString &description, bool arrowButton)
{
    auto *row = new TesselTapFrame(this);
    // The object name SettingsRow_<route> identifies each row; the arrow button gets
    // SettingsArrow_<route>.
    row->setObjectName(QStringLiteral("SettingsRow_") + route);
    auto *rowColumn = new QVBoxLayout(row);
    // With no description there is no text to carry the bottom gap, so the frame's own bottom
    // margin becomes 8.
    rowColumn->setContentsMargins(0, 8, 0, description.isEmpty() ? 8 : 0);
    rowColumn->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->addWidget(styledLabel(label, settingsText(this, 20), row), 1);
    // Captured by the lambdas below, so a tap that arrives after the page is gone does nothing.
    const QPointer<SettingsMainWidget> self(this);
    const TesselIcon arrow = TesselIcon::solid(kForwardArrow, 20, TesselTheme::of(this).primaryText());
    if (arrowButton) {
        TesselIconButton::Style style;
        style.buttonSize = 40;
        auto *button = new TesselIconButton(
            arrow,
            [self, route]() -> QCoro::Task<void> {
                if (self)
                    self->open(route);
                co_return;
            },
            style, row);
        button->setObjectName(QStringLiteral("SettingsArrow_") + route);
        line->addWidget(button);
        // Its arrow is the row's stop for Tab.
        row->setFocusPolicy(Qt::NoFocus);
    } else {
        auto *icon = new QLabel(row);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(arrow.pixmap(std::nullopt, devicePixelRatioF()));
        line->addWidget(icon);
    }
    rowColumn->addLayout(line);
    if (!description.isEmpty()) {
        auto *text = styledLabel(description, settingsText(this, 14, 400, 0.5), row);
        text->setContentsMargins(0, 0, 0, 8);
        rowColumn->addWidget(text);
    }
    // A tap anywhere on the row opens the route too, the same as its arrow.
    row->onTap = [self, route] {
        if (self)
            self->open(route);
    };
    column->addWidget(row);
    // The last row has neither a description nor its own divider.
    if (!description.isEmpty())
        column->addWidget(settingsDivider(this, 0.3));
}

void SettingsMainWidget::refresh()
{
    // These fallbacks must match the settings record's defaults, or an unset setting would show
    // one state here and act as the other elsewhere.
    m_personImage->setChecked(m_model->personImageValue.value_or(true));
    m_screenAwake->setChecked(m_model->screenAwakeValue.value_or(false));
    m_biometricAuth->setChecked(m_model->biometricAuthValue.value_or(true));
}

void SettingsMainWidget::open(const QString &route)
{
    // Only the page on top acts: a closed page, or one under another, does not.
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    // PIN opens no page: it starts the change flow, which ignores a second start itself.
    if (route == kPinRow)
        fireAndForget(changePin(), QStringLiteral("navSetPin"));
    else
        router->push(route);
}

QCoro::Task<void> SettingsMainWidget::screenAwakeChanged(bool on)
{
    // The setting is stored and shown before the platform call, so the switch reflects the tap
    // while screenSleep is still running.
    m_model->setScreenAwake(on);
    refresh();
    co_await screenSleep(on);
}

QCoro::Task<void> SettingsMainWidget::biometricAuthChanged(bool on)
{
    // The dialog await below can outlast the widget.
    const QPointer<SettingsMainWidget> self(this);
    // The switch shows the new state at once, through the model copy only; the record is written
    // below once the user confirms.
    m_model->biometricAuthValue = on;
    refresh();
    // Turning off needs no confirmation and is stored immediately.
    if (!on) {
        m_model->setBiometricAuth(false);
        refresh();
        co_return;
    }
    const bool yes = co_await ConfirmDialog::ask(this, QStringLiteral("BiometricAuthDialog"),
        QStringLiteral("Biometric Authentication"), QStringLiteral("Enable Biometric Authentication?"),
        QStringLiteral("No"), QStringLiteral("Yes"));
    // If the page closed while the dialog was open, nothing is stored or refreshed.
    if (!self)
        co_return;
    if (yes)
        m_model->setBiometricAuth(true);
    else
        m_model->biometricAuthValue = false;
    refresh();
}

QCoro::Task<void> SettingsMainWidget::changePin()
{
    // One change at a time: a second tap while the lock is open does nothing.
    if (m_pinChanging)
        co_return;
    m_pinChanging = true;
    const QPointer<SettingsMainWidget> self(this);
    // If the widget is destroyed during the flow, the flag goes with it and is not touched.
    co_await navSetPin(this);
    if (self)
        m_pinChanging = false;
}

QCoro::Task<void> SettingsMainWidget::logOutOnce()
{
    if (m_loggingOut)
        co_return;
    m_loggingOut = true;
    const QPointer<SettingsMainWidget> self(this);
    try {
        // The flag is cleared on both the success and failure paths, but only while the widget
        // still exists.
        co_await logOut(this);
    } catch (...) {
        // A failed log-out leaves the button usable again.
        if (self)
            m_loggingOut = false;
        // The error is passed on to the caller after the flag is cleared.
        throw;
    }
    if (self)
        m_loggingOut = false;
}
