/*
 * Builds and drives the session picker page: an icon bar, a location drop-down with a button to
 * the day's prospects, the selected date with a calendar button, and a stack that shows either a
 * scrolling list of session cards or an empty view. Every load follows the same path. A handler
 * sets queryDate, pickedDate or locationChoice on the model, redraw refreshes the date line and
 * starts a location read, and sessionQuery awaits the model's session read and rebuilds the cards.
 * The coroutines hold the page as a QPointer and stop if it was destroyed during an await. A
 * tapped card pushes its register with sessionRegisterParams.
 */
#include "ui/pages/admin/session_select_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/clock.h"
#include "core/param_forms.h"
#include "core/utilities.h"
#include "ui/components/admin_common.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/components/sync_listener_widget.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Shown by the empty view when the day has no sessions; a failed read replaces it with the model's
// failure text.
const QString kNoLessons = QStringLiteral("You have no lessons on the date and location selected above.");

// One session: name, counts, time and location; a tap opens its register.
class SessionCard : public TesselTapFrame
{
public:
    // The row is kept by value so that a later tap can push it; the page is held only weakly.
    SessionCard(const QrySessionSelectRow &row, SessionSelectWidget *page, QWidget *parent)
        : TesselTapFrame(parent)
        , m_row(row)
        , m_page(page)
    {
        // The name carries the session id, so the #name selector below styles only this frame and
        // not the labels inside it.
        setObjectName(QStringLiteral("SessionCard_%1").arg(row.sessionId()));
        setMinimumHeight(130);
        const TesselTheme &theme = TesselTheme::of(page);
        setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                          .arg(objectName(), theme.secondaryBackground().name()));
        castShadow(this, 8, QColor(0, 0, 0, 0x40));

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(6);
        auto *titleRow = new QHBoxLayout;
        TextStyle nameStyle = ubuntuStyle(18, 700, theme.primaryText());
        auto *name = new ShrinkLabel(row.sessionName(), nameStyle, 14, 2, this);
        name->setObjectName(QStringLiteral("SessionCardName"));
        titleRow->addWidget(name, 1);
        // An isOpen of 0 adds a red "(Closed)" after the name; any other value shows the name
        // alone.
        if (row.isOpen() == 0) {
            auto *closed = styledLabel(QStringLiteral("  (Closed)"), ubuntuStyle(18, 700, QColor(0xFFE21C3D)), this);
            closed->setObjectName(QStringLiteral("SessionCardClosed"));
            titleRow->addWidget(closed, 0, Qt::AlignTop);
        }
        column->addLayout(titleRow);
        const TextStyle body = ubuntuStyle(14, 400, theme.primaryText());
        auto *counts = styledLabel(sessionCountsText(row), body, this);
        counts->setObjectName(QStringLiteral("SessionCardCounts"));
        column->addWidget(counts);
        // An empty or null time, as emptyIfNull returns it, is shown as " - ".
        const QString time = emptyIfNull(row.sessionTime());
        column->addLayout(iconLine(TesselIcon::regular(0xF017, 16), time.isEmpty() ? QStringLiteral(" - ") : time,
            QStringLiteral("SessionCardTime"), body, theme));
        // An empty location also shows " - "; a longer one goes through maybeHandleOverflow at 29
        // characters, as the counts line does at 39.
        const QString location = emptyIfNull(row.locationName());
        // The map marker has no outlined face in the icon font.
        column->addLayout(iconLine(TesselIcon::solid(0xF3C5, 16),
            location.isEmpty() ? QStringLiteral(" - ") : maybeHandleOverflow(location, 29),
            QStringLiteral("SessionCardLocation"), body, theme));
    }

protected:
    void whenTapped() override
    {
        // A tap that lands after the page has gone does nothing.
        if (m_page)
            m_page->openSession(m_row);
    }

private:
    // The icon and text labels are parented to the card; the returned layout has no parent until
    // the caller adds it to the column.
    QHBoxLayout *iconLine(
        const TesselIcon &drawn, const QString &text, const QString &name, const TextStyle &style, const TesselTheme &theme)
    {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        auto *icon = new QLabel(this);
        icon->setPixmap(drawn.pixmap(theme.primaryText()));
        line->addWidget(icon);
        auto *label = styledLabel(text, style, this);
        label->setObjectName(name);
        line->addWidget(label, 1);
        return line;
    }

    QrySessionSelectRow m_row;
    QPointer<SessionSelectWidget> m_page;
};
}

// ---- page

SessionSelectWidget::SessionSelectWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SessionSelectModel>(this))
{
    setObjectName(QStringLiteral("SessionSelect"));
    paintPageBackground(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The bar, the sync listener and the buttons run coroutine lambdas that may fire or resume
    // after the page is gone, so they capture this QPointer and check it instead of using this.
    const QPointer<SessionSelectWidget> self(this);
    IconBarOptions bar;
    bar.showBack = true;
    bar.showSettings = true;
    bar.showRefresh = true;
    bar.showLogout = false;
    // The refresh action re-reads the data: reload keeps a picked date, and otherwise moves to the
    // current time.
    bar.onAction = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->reload();
    };
    column->addWidget(makeIconBar(bar, wrapWithModel(m_model->iconBarModel), this));
    column->addLayout(buildControls());
    column->addLayout(buildDateRow());
    column->addWidget(buildBody(), 1);
    // The sync listener is given the same reload as the refresh action.
    column->addWidget(new SyncListenerWidget(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->reload();
        },
        this));

    // Any app state change redraws the page, which re-reads the locations but not the sessions.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &SessionSelectWidget::redraw);
    // This first redraw runs before any load: queryDate is still unset, so the date line shows now
    // through pickedOrNow and the location read asks with an empty date.
    redraw();
    // The first load runs after the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(firstLoad(), QStringLiteral("SessionSelect first load")); });
}

// The location drop-down and the way to the day's prospects.
QHBoxLayout *SessionSelectWidget::buildControls()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<SessionSelectWidget> self(this);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(16, 0, 16, 0);
    TesselDropDownStyle style;
    style.hintText = QStringLiteral("All Locations");
    style.width = 160;
    style.height = 48;
    style.textStyle = theme.bodyMedium();
    style.fillColor = theme.secondaryBackground();
    style.borderColor = theme.alternate();
    style.margin = QMargins(12, 0, 8, 0);
    // The drop-down has no options until a location read answers and readLocations fills it.
    m_locations = new KioskLocationField(style, this);
    controls->addWidget(m_locations, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    FFButtonOptions prospectsStyle;
    prospectsStyle.color = QColor(0xFF04A24C);
    prospectsStyle.textStyle = ubuntuStyle(14, 500, Qt::white);
    prospectsStyle.height = 40;
    prospectsStyle.padding = QMargins(16, 0, 16, 0);
    prospectsStyle.borderRadius = FFBorderRadius::circular(8);
    // The button takes a coroutine, so the immediate call ends with co_return.
    auto *prospects = new FFButtonWidget(QStringLiteral("Prospects On Day"), prospectsStyle,
        [self]() -> QCoro::Task<void> {
            if (self)
                self->openProspects();
            co_return;
        },
        this);
    prospects->setObjectName(QStringLiteral("ProspectsOnDay"));
    controls->addWidget(prospects, 0, Qt::AlignVCenter);
    return controls;
}

// The selected date and the calendar that changes it.
QHBoxLayout *SessionSelectWidget::buildDateRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<SessionSelectWidget> self(this);
    auto *dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(16, 0, 16, 0);
    m_date = styledLabel(QString(), ubuntuStyle(16, 500, theme.primaryText()), this);
    m_date->setObjectName(QStringLiteral("SessionSelectDate"));
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    TesselIconButton::Style calendarStyle;
    calendarStyle.buttonSize = 45;
    // Half the 45-pixel button size, so the button is drawn as a circle.
    calendarStyle.borderRadius = 22.5;
    calendarStyle.fillColor = theme.primary();
    auto *calendar = new TesselIconButton(TesselIcon::regular(0xF133, 22, Qt::white),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->pickDate();
        },
        calendarStyle, this);
    calendar->setObjectName(QStringLiteral("SessionSelectCalendar"));
    dateRow->addWidget(calendar);
    return dateRow;
}

// The cards (a pull asks for a track-2 sync and reloads), or the empty view.
QWidget *SessionSelectWidget::buildBody()
{
    const QPointer<SessionSelectWidget> self(this);
    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    m_list = new PullToRefreshArea(body);
    m_list->setObjectName(QStringLiteral("SessionSelectList"));
    // A pull calls requestAdminSync for track 2 without awaiting it, then reloads from what the
    // database holds now.
    m_list->setOnRefresh([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        requestAdminSync(2);
        co_await self->reload();
    });
    // The card container gets its parent when setWidget hands it to the pull area; rebuildList
    // fills it.
    auto *cards = new QWidget;
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(16, 4, 16, 16);
    m_cards->setSpacing(20);
    m_list->setWidget(cards);
    m_body->addWidget(m_list);
    // The second page of the stack; rebuildList switches between it and the list.
    m_empty = new NoDataWidget(kNoLessons);
    m_empty->setParent(body);
    m_empty->setObjectName(QStringLiteral("SessionSelectEmpty"));
    m_body->addWidget(m_empty);
    return body;
}

SessionSelectWidget::~SessionSelectWidget() = default;

QString SessionSelectWidget::dateLineText() const
{
    return m_date->text();
}

QCoro::Task<void> SessionSelectWidget::firstLoad()
{
    // The first load asks for the current moment and ignores pickedDate.
    m_model->queryDate = Clock::instance().nowLocal();
    redraw();
    co_await sessionQuery();
}

QCoro::Task<void> SessionSelectWidget::reload()
{
    // With a picked date, the reload stays on that day from midnight. Without one, queryDate moves
    // to the current time, so a page left open overnight follows the day.
    m_model->queryDate = m_model->pickedOrNow();
    redraw();
    co_await sessionQuery();
}

QCoro::Task<void> SessionSelectWidget::chooseLocation(qint64 locationId)
{
    // The choice is stored before the query, which reads locationChoice; redraw also re-reads the
    // locations.
    m_model->locationChoice = locationId;
    redraw();
    co_await sessionQuery();
}

QCoro::Task<void> SessionSelectWidget::pickDate()
{
    QPointer<SessionSelectWidget> self(this);
    const QDate today = Clock::instance().nowLocal().date();
    // The picker opens on today and allows dates from 28 days back to 14 days ahead, counted by
    // todayPlusDays.
    QCoro::Task<std::optional<QDate>> picker = ::pickDate(
        this, today, todayPlusDays(-28).date(), todayPlusDays(14).date());
    const std::optional<QDate> picked = co_await picker;
    if (!self)
        co_return;
    // A cancelled picker returns to today if a date had been picked, and leaves pickedDate unset
    // otherwise; either way the query runs again. For example, picking a day and then cancelling
    // the next picker queries today from midnight.
    if (picked)
        m_model->pickedDate = *picked;
    else if (m_model->pickedDate)
        m_model->pickedDate = Clock::instance().nowLocal().date();
    m_model->queryDate = m_model->pickedOrNow();
    redraw();
    co_await sessionQuery();
}

QCoro::Task<void> SessionSelectWidget::sessionQuery()
{
    // The page may be destroyed while the model reads; after the await, only a live page updates.
    QPointer<SessionSelectWidget> self(this);
    QCoro::Task<void> reading = m_model->readSessions();
    co_await reading;
    if (!self)
        co_return;
    // Counts every query that ended, including a failed read, which readSessions catches and marks
    // in readFailed.
    ++m_loadsDone;
    rebuildList();
    redraw();
    // Emitted only after the cards and the date line have been redrawn.
    emit sessionsLoaded();
}

QCoro::Task<void> SessionSelectWidget::readLocations()
{
    QPointer<SessionSelectWidget> self(this);
    QCoro::Task<std::optional<QList<LocationOption>>> reading = m_model->readLocations();
    const std::optional<QList<LocationOption>> options = co_await reading;
    // No options means the read failed or was overtaken, and the drop-down keeps what it shows.
    if (!self || !options)
        co_return;
    // The callback starts a new session query for each chosen value and ignores an empty value.
    m_locations->setLocations(*options, m_model->locationController, [self](const std::optional<qint64> &v) {
        if (self && v)
            fireAndForget(self->chooseLocation(*v), QStringLiteral("SessionSelect location"));
    });
    // Counts only the reads that reached the drop-down.
    ++m_locationReads;
}

void SessionSelectWidget::redraw()
{
    // The line follows pickedOrNow rather than queryDate, so it is filled even before the first
    // load sets queryDate.
    m_date->setText(QStringLiteral("Selected Date: ") + m_model->pickedOrNow().toString(QStringLiteral("dd/MM/yyyy")));
    // Every redraw starts a location read. Overlapping reads are settled by the model's generation
    // count, so only the newest one reaches the drop-down.
    fireAndForget(readLocations(), QStringLiteral("SessionSelect locations"));
}

void SessionSelectWidget::rebuildList()
{
    clearLayout(m_cards, ClearWidgets::later);
    for (const QrySessionSelectRow &row : m_model->sessions) {
        auto *card = new SessionCard(row, this, m_cards->parentWidget());
        m_cards->addWidget(card);
        card->show();
    }
    // The stretch after the cards keeps them packed at the top of the list.
    m_cards->addStretch(1);
    const bool empty = m_model->sessions.isEmpty();
    // A read that failed is no day without lessons.
    m_empty->setText(m_model->readFailed ? SessionSelectModel::readFailedText() : kNoLessons);
    // With no sessions, the pull is disabled and the empty view is shown; the icon bar's refresh
    // still reloads.
    m_list->setPullEnabled(!empty);
    m_body->setCurrentWidget(empty ? m_empty : static_cast<QWidget *>(m_list));
}

void SessionSelectWidget::openSession(const QrySessionSelectRow &row)
{
    // Nothing happens without a router for the open page, or before the first load has set
    // queryDate.
    FFRouter *router = routerForOpenPage(this);
    if (!router || !m_model->queryDate)
        return;
    router->push(QStringLiteral("AdminAttendance"), sessionRegisterParams(row, *m_model->queryDate));
}

void SessionSelectWidget::openProspects()
{
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    // Before the first load queryDate is unset, so the prospects open on the picked date or now.
    const QDateTime date = m_model->queryDate.value_or(m_model->pickedOrNow());
    router->push(QStringLiteral("AppointmentList"),
        withoutNulls({ { QStringLiteral("showDate"), serializeParam(QVariant(date), ParamType::DateTime) } }));
}

void SessionSelectWidget::mousePressEvent(QMouseEvent *event)
{
    // A press on the page itself takes the focus from whichever child holds it, then goes to the
    // normal handling.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
