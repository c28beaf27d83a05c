/*
 * Shared pieces of the staff pages: a modal overlay that fits its content to the window, timed
 * result sheets, a date picker built on that overlay, a hand-painted on/off switch and a scroll
 * area that refreshes on a pull. Callers open an overlay with OverlayDialog::open and await
 * OverlayDialog::closed, which also deletes it. pickDate follows that order and keeps the choice
 * in a shared optional that its OK button fills. PullToRefreshArea watches viewport events for
 * either a finger drag's overshoot or a mouse press and release, and both paths start refresh,
 * which runs the action with a spinner shown.
 */
#include "ui/components/admin_common.h"

#include "core/async.h"
#include "sync/sync_service.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QScrollEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
// How far the content must be pulled down from its top to start a refresh. It is compared against
// both a finger's overshoot and a mouse's press-to-release travel, in viewport coordinates.
constexpr int kPullDistance = 60;
}

void requestAdminSync(int track)
{
    // Started and not awaited. The label names the track, e.g. backgroundSync(3).
    fireAndForget(backgroundSync(track), QStringLiteral("backgroundSync(%1)").arg(track));
}

// ---- OverlayDialog

OverlayDialog::OverlayDialog(QWidget *window, QWidget *content)
    : TesselOverlay(window)
    , m_content(content)
    , m_least(content->minimumSize())
    , m_most(content->maximumSize())
{
    setObjectName(QStringLiteral("OverlayDialog"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A single cell with centred alignment keeps the content in the middle of the dimmed layer.
    layout->addWidget(content, 0, 0, Qt::AlignCenter);
    followHost();
}

void OverlayDialog::followHost()
{
    TesselOverlay::followHost();
    if (!m_content)
        return;
    const QSize room = size();
    // Bounds come from the sizes saved at construction, not the content's current ones, so a
    // window that grows again lets the content get its size back. For example, a minimum of
    // 400x300 in a 350x600 overlay becomes 350x300.
    m_content->setMinimumSize(m_least.boundedTo(room));
    m_content->setMaximumSize(m_most.boundedTo(room));
}

QPointer<OverlayDialog> OverlayDialog::open(QWidget *context, QWidget *content, int fadeMs)
{
    // Ours until the overlay takes it.
    std::unique_ptr<QWidget> owned(content);
    QWidget *window = context ? context->window() : nullptr;
    // On this early return `owned` deletes the content. A caller must not use `content` after a
    // null result.
    if (!window)
        return nullptr;
    // From here the overlay holds the content (the grid layout reparents it).
    auto *overlay = new OverlayDialog(window, owned.release());
    overlay->show();
    if (fadeMs > 0) {
        // The effect and the animation are children of the content, so they go with it. The
        // animation deletes itself when stopped, and the finished handler removes the effect so
        // the content paints without it afterwards.
        auto *effect = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(effect);
        auto *anim = new QPropertyAnimation(effect, "opacity", content);
        anim->setDuration(fadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        QObject::connect(anim, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return overlay;
}

QCoro::Task<void> OverlayDialog::closed(QPointer<OverlayDialog> overlay)
{
    // An overlay that closed before this call is not awaited: its overlayClosed was already
    // emitted and would never resume the coroutine.
    if (overlay && !overlay->isClosed())
        co_await qCoro(overlay.data(), &OverlayDialog::overlayClosed);
    // Deleted only once the awaiter has its answer: a signal of an object
    // deleted meanwhile never reaches a co_await.
    if (overlay)
        overlay->deleteLater();
}

OverlayDialog *OverlayDialog::of(const QWidget *w)
{
    // Starts at `w` itself, so the overlay or any widget inside its content finds it. A null `w`,
    // or no overlay among its parents, gives null.
    for (; w; w = w->parentWidget())
        if (auto *o = qobject_cast<OverlayDialog *>(const_cast<QWidget *>(w)))
            return o;
    return nullptr;
}

void OverlayDialog::pressed(QMouseEvent *)
{
    // A tap outside a field drops the focus (hides an on-screen keyboard).
    if (QWidget *f = focusWidget(); f && f != this)
        f->clearFocus();
}

// ---- result sheet

QPointer<ResultSheet> openStaffResultSheet(QWidget *context, QWidget *content)
{
    // For a ResultPanelWidget only its panel counts as inside, so a tap on the rest of that
    // content also closes the sheet early.
    auto *panelWidget = qobject_cast<ResultPanelWidget *>(content);
    QPointer<ResultSheet> sheet = ResultSheet::open(context, content);
    if (sheet)
        sheet->closeOnTapOutside(panelWidget ? panelWidget->panel() : content);
    return sheet;
}

QCoro::Task<void> showTimedSuccess(QWidget *context, QString message)
{
    QPointer<ResultSheet> sheet = openStaffResultSheet(context, new SuccessWidget(message));
    // The sheet is held by a QPointer, so a sheet that is already gone when the delay ends reaches
    // closeResultSheet as null.
    QCoro::Task<void> wait = delay(messageDisplaySeconds());
    co_await wait;
    closeResultSheet(sheet);
}

// ---- date picker

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    // The box has no parent yet. OverlayDialog::open takes it, or deletes it when `context` has no
    // window.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("DatePicker"));
    const TesselTheme &theme = TesselTheme::of(context);
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, theme.secondaryBackground());
    box->setPalette(pal);
    auto *column = new QVBoxLayout(box);
    auto *calendar = new QCalendarWidget(box);
    calendar->setObjectName(QStringLiteral("DatePickerCalendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), box);
    cancel->setObjectName(QStringLiteral("DatePickerCancel"));
    auto *ok = new QPushButton(QStringLiteral("OK"), box);
    ok->setObjectName(QStringLiteral("DatePickerOk"));
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    wrapInMaterialDatePickerTheme(box,
        DatePickerTheme { theme.primary(), theme.primary(), theme.headlineSmall(), theme.secondaryBackground(),
            theme.primaryText(), theme.primary() });

    QPointer<OverlayDialog> overlay = OverlayDialog::open(context, box);
    // The box is already deleted by open here, so the result is none, as for a cancel.
    if (!overlay)
        co_return std::nullopt;
    // Shared between the OK handler and this coroutine. It stays empty unless OK is pressed, so
    // every other way of closing gives nullopt.
    auto chosen = std::make_shared<std::optional<QDate>>();
    // The overlay is the context of both connections, so they end when closed() deletes it. The
    // calendar is read only inside the handler, before that.
    QObject::connect(ok, &QPushButton::clicked, overlay, [overlay, calendar, chosen] {
        *chosen = calendar->selectedDate();
        overlay->closeOverlay();
    });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->closeOverlay(); });
    QCoro::Task<void> done = OverlayDialog::closed(overlay);
    co_await done;
    co_return *chosen;
}

// ---- AdminSwitch

AdminSwitch::AdminSwitch(bool on, QColor onThumb, QColor offTrack, QWidget *parent)
    : QAbstractButton(parent)
    , m_onThumb(std::move(onThumb))
    , m_offTrack(std::move(offTrack))
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
}

void AdminSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The switch is drawn 30 high across the middle of its tap area.
    const QRectF band(0, (height() - 30) / 2.0, width(), 30);
    // The track is inset 4 at the sides and 7 at top and bottom, a 16-high pill in the 30 band.
    // The thumb is 24 across (30 - 6) and 3 in from the edges: left when off, right when on. For
    // example, a width of 52 puts it at x = 25.
    const QRectF track = band.adjusted(4, 7, -4, -7);
    const QColor thumb = isChecked() ? m_onThumb : QColor(Qt::white);
    // When on, the track and thumb share onThumb, with the track at half opacity. When off, a
    // white thumb sits on offTrack.
    QColor trackColour = isChecked() ? m_onThumb : m_offTrack;
    if (isChecked())
        trackColour.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = band.height() - 6;
    const double x = isChecked() ? width() - d - 3 : 3;
    p.setBrush(thumb);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawEllipse(QRectF(x, band.top() + 3, d, d));
}

// ---- PullToRefreshArea

PullToRefreshArea::PullToRefreshArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The kit's drag scrolling lets the content follow a finger past its top.
    setProperty("pullToRefresh", true);
    // A child of the area, not of the scrolled content, so it stays put while the content moves.
    // resizeEvent keeps it centred 8 below the top.
    m_spinner = new MyCircularProgressIndicator(36, 36, TesselTheme::of(this).primary(), this);
    m_spinner->setObjectName(QStringLiteral("PullToRefreshSpinner"));
    m_spinner->hide();
}

QCoro::Task<void> PullToRefreshArea::refresh()
{
    // While a refresh runs, further pulls start nothing. An area with the pull switched off, or
    // with no action set, also returns at once.
    if (m_refreshing || !m_enabled || !m_action)
        co_return;
    QPointer<PullToRefreshArea> self(this);
    // Copied before the await, so setOnRefresh during the run, or the area's deletion, leaves this
    // run's function intact.
    const Action action = m_action;
    m_refreshing = true;
    m_spinner->show();
    m_spinner->raise();
    try {
        QCoro::Task<void> run = action();
        co_await run;
    } catch (...) {
        // The state is reset only if the area still exists, and the exception goes on to the
        // caller. refreshFinished comes only after success.
        if (self) {
            m_refreshing = false;
            m_spinner->hide();
        }
        throw;
    }
    // The area was deleted while the action ran, so no member may be touched.
    if (!self)
        co_return;
    m_refreshing = false;
    m_spinner->hide();
    emit refreshFinished();
}

bool PullToRefreshArea::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Scroll: {
        // A finger's drag: the content pulled past its top, refreshed once the drag has settled.
        const auto *scroll = static_cast<QScrollEvent *>(event);
        // The drag's press is no press of a mouse's pull: its release goes to the drag.
        m_pressY.reset();
        // Only a finger pulls: the content easing back into place, or a drag
        // that began sideways on a strip of the content, pulls nothing.
        if (QScroller::hasScroller(viewport()) && QScroller::scroller(viewport())->state() == QScroller::Dragging)
            m_pulled = std::max(m_pulled, -scroll->overshootDistance().y());
        if (scroll->scrollState() == QScrollEvent::ScrollFinished) {
            // The pull is judged once when the scroll settles and then reset, so the next drag
            // starts from zero. A drag that peaked at 40 refreshes nothing.
            const bool refreshNow = m_pulled >= kPullDistance;
            m_pulled = 0;
            if (refreshNow)
                fireAndForget(refresh(), QStringLiteral("pull to refresh"));
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A mouse press counts only when the content is already at its top.
        if (verticalScrollBar()->value() == 0)
            m_pressY = int(static_cast<QMouseEvent *>(event)->position().y());
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressY) {
            // Downward travel: a press at 100 and a release at 170 gives 70, at least 60, so it
            // refreshes. Upward travel is negative and refreshes nothing.
            const int pulled = int(static_cast<QMouseEvent *>(event)->position().y()) - *m_pressY;
            m_pressY.reset();
            if (pulled >= kPullDistance)
                fireAndForget(refresh(), QStringLiteral("pull to refresh"));
        }
        break;
    default:
        break;
    }
    // Every path ends here, so scrolling and the content still get the event.
    return QScrollArea::viewportEvent(event);
}

void PullToRefreshArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Centred across the area's width, 8 below its top.
    m_spinner->move((width() - m_spinner->width()) / 2, 8);
}
