/*
 * A top bar of icon buttons with a sync banner above them, built once from IconBarOptions. Each
 * chosen option adds a button whose action emits a request signal, and the refresh button also
 * awaits the options' onAction. The model owns the banner's model, making it in initState and
 * disposing of it in dispose, and the widget hands it to the banner. Each app-state change shows
 * or hides the banner by syncInProgress and repaints the optional background.
 */
#include "ui/components/icon_bar_widget.h"

#include "core/app_state.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

void IconBarModel::initState(QObject *)
{
    // A child of this model, made at init so it exists before the widget builds its banner.
    syncStatusBannerModel = new SyncStatusBannerModel(this);
    syncStatusBannerModel->init(nullptr);
}

void IconBarModel::dispose()
{
    // The model stays this model's child until it goes; a disposed bar hands out no banner model.
    if (syncStatusBannerModel)
        std::exchange(syncStatusBannerModel, nullptr)->disposeModel();
}

IconBarWidget::IconBarWidget(IconBarOptions options, IconBarModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_model(createModel<IconBarModel>(this, provided))
{
    setObjectName(QStringLiteral("IconBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new SyncStatusBannerWidget(wrapWithModel(m_model->syncStatusBannerModel, [] {}), this);
    column->addWidget(m_banner);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 0);
    row->setSpacing(0);
    addButtons(row);
    column->addLayout(row);

    connect(&FFAppState::instance(), &FFAppState::changed, this, &IconBarWidget::rebuild);
    // Run once here so the banner matches the state before any change arrives.
    rebuild();
}

IconBarWidget::~IconBarWidget() = default;

void IconBarWidget::addButtons(QHBoxLayout *row)
{
    // The actions hold this QPointer rather than `this`, so an action that runs after the bar is
    // gone does nothing.
    const QPointer<IconBarWidget> self(this);

    if (m_options.showBack)
        addButton(row, QStringLiteral("IconBarBack"), 0xF053, false, 40, 50, [self]() -> QCoro::Task<void> {
            // With no router found, nothing is popped.
            if (FFRouter *r = self ? FFRouter::of(self) : nullptr)
                r->pop();
            co_return;
        });
    // Pushes every button after it to the right edge; the back button, when shown, stays at the
    // left.
    row->addStretch(1);
    if (m_options.showLogout) {
        TesselIconButton *b
            = addButton(row, QStringLiteral("IconBarLogOut"), 0xF2F5, false, 40, 60, [self]() -> QCoro::Task<void> {
                  if (self)
                      emit self->logOutRequested();
                  co_return;
              });
        // The log-out button's default style is changed to a transparent border one wide, rounded
        // by 20.
        TesselIconButton::Style s = b->buttonStyle();
        s.borderColor = QColor(Qt::transparent);
        s.borderWidth = 1;
        s.borderRadius = 20;
        b->setButtonStyle(s);
    }
    if (m_options.addNewPersonClientId) {
        // Copied out of the optional so the action holds a plain value.
        const qint64 clientId = *m_options.addNewPersonClientId;
        addButton(
            row, QStringLiteral("IconBarAddPerson"), 0xF234, false, 34, 50, [self, clientId]() -> QCoro::Task<void> {
                if (self)
                    emit self->addPersonRequested(clientId);
                co_return;
            });
    }
    if (m_options.sessionNotesSessionId) {
        const qint64 sessionId = *m_options.sessionNotesSessionId;
        addButton(
            row, QStringLiteral("IconBarSessionNotes"), 0xF044, true, 30, 50, [self, sessionId]() -> QCoro::Task<void> {
                if (self)
                    emit self->sessionNotesRequested(sessionId);
                co_return;
            });
    }
    if (m_options.showSettings)
        addButton(row, QStringLiteral("IconBarSettings"), 0xF013, false, 30, 50, [self]() -> QCoro::Task<void> {
            if (self)
                emit self->settingsRequested();
            co_return;
        });
    if (m_options.showRefresh) {
        // Copied into the action so it does not reach back into m_options.
        const FFAsyncAction onAction = m_options.onAction;
        addButton(row, QStringLiteral("IconBarRefresh"), 0xF021, false, 40, 60, [self, onAction]() -> QCoro::Task<void> {
            // The request comes first and is not awaited: a refused or failing
            // sync never delays the reload.
            if (self)
                emit self->refreshRequested();
            // An empty onAction leaves only the request.
            if (onAction)
                co_await onAction();
        });
    }
}

TesselIconButton *IconBarWidget::addButton(QHBoxLayout *row, const QString &name, char32_t glyph, bool regular,
    double iconSize, double buttonSize, FFAsyncAction action)
{
    const QColor colour = TesselTheme::of(this).primaryText();
    const TesselIcon icon
        = regular ? TesselIcon::regular(glyph, iconSize, colour) : TesselIcon::solid(glyph, iconSize, colour);
    TesselIconButton::Style style;
    style.buttonSize = buttonSize;
    auto *b = new TesselIconButton(icon, std::move(action), style, this);
    b->setObjectName(name);
    // Drops the seven-character prefix, so IconBarRefresh shows the tooltip Refresh.
    b->setToolTip(name.mid(7));
    // AlignTop lines up buttons of sizes 50 and 60 along their top edges.
    row->addWidget(b, 0, Qt::AlignTop);
    return b;
}

void IconBarWidget::rebuild()
{
    // The banner shows only while a sync is in progress.
    m_banner->setVisible(FFAppState::instance().syncInProgress);
    update();
}

void IconBarWidget::paintEvent(QPaintEvent *)
{
    // With no colour set nothing is painted, and the parent shows through.
    if (!m_options.backgroundColour)
        return;
    QPainter p(this);
    p.fillRect(rect(), *m_options.backgroundColour);
}
