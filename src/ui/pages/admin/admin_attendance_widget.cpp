/*
 * The register page of one session: a stacked layout shows a spinner until the first count
 * returns, then a column with the icon bar, the title and filter button, the search row, two view
 * buttons carrying counts, the tile grid in a pull-to-refresh area and the profile switch. Data
 * flows one way: reload() asks the model for rows with the current search text, rebuildGrid() lays
 * out tiles from the model's rows filtered by the chosen view, and redraw() restyles the buttons
 * and fires a count query and a tag query per live tile. Taps either open a profile or toggle
 * attendance through the model, then reload. Each coroutine holds a QPointer to the page and
 * checks it after every await, because the page can be destroyed while a read runs.
 */
#include "ui/pages/admin/admin_attendance_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/utilities.h"
#include "ui/components/admin_common.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/components/student_image_widget.h"
#include "ui/components/sync_listener_widget.h"
#include "ui/pages/admin/admin_attendance_filters_widget.h"
#include "ui/pages/admin/register_tile.h"
#include "ui/pages/admin/student_action_options_widget.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// At most the first 75 rows left after the view filter become tiles; any rows past that are not
// shown.
constexpr int kMaxTiles = 75;
constexpr int kGridMargin = 4; // the grid's inset at each side

// Shown in a snack bar when toggleAttendance reports failed; the grid is then not reloaded.
const QString kMarkFailed = QStringLiteral("The attendance could not be saved. Please try again.");

// One style for both view buttons; redraw passes accent1 to the button of the current view and
// accent2 to the other.
FFButtonOptions viewButtonStyle(const QColor &colour)
{
    FFButtonOptions o;
    o.color = colour;
    o.textStyle = ubuntuStyle(15, 500, Qt::white);
    o.height = 40;
    o.padding = QMargins(12, 0, 12, 0);
    o.borderRadius = FFBorderRadius::circular(8);
    return o;
}
}

// ---- page

AdminAttendanceWidget::AdminAttendanceWidget(AdminAttendanceParams params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<AdminAttendanceModel>(
          this, nullptr, [params] { return new AdminAttendanceModel(params); }))
{
    setObjectName(QStringLiteral("AdminAttendance"));
    paintPageBackground(this);
    m_stack = new QStackedLayout(this);
    // Index 0 is the spinner page: showingSpinner() tests for it and countQuery() switches to
    // index 1.
    m_stack->addWidget(buildSpinnerPage());

    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // m_iconBar is still null here, so the bar is inserted at the top of m_column; later calls
    // replace it in place.
    rebuildIconBar();
    m_column->addLayout(buildTitleRow());
    m_column->addLayout(buildSearchRow());
    m_column->addLayout(buildViewButtons());
    m_column->addWidget(buildGridArea(), 1);
    m_column->addLayout(buildProfileSwitchRow());
    const QPointer<AdminAttendanceWidget> self(this);
    // Any sync reported to this listener reloads the rows, unless the page has gone meanwhile.
    m_column->addWidget(new SyncListenerWidget(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->reload();
        },
        m_content));

    m_stack->addWidget(m_content);
    // The spinner stays up until countQuery either applies counts or finds that the count failed.
    m_stack->setCurrentIndex(0);

    // Every app-state change, such as filters set in the filter dialog, restyles the buttons and
    // recounts through redraw.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &AdminAttendanceWidget::redraw);
    // Deferred by a zero timer, so the filter reset and the first reload run after the constructor
    // has returned.
    QTimer::singleShot(0, this, [this] { fireAndForget(opening(), QStringLiteral("AdminAttendance opening")); });
}

QWidget *AdminAttendanceWidget::buildSpinnerPage()
{
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), spinnerBox);
    spinner->setObjectName(QStringLiteral("AdminAttendanceSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    return spinnerBox;
}

QHBoxLayout *AdminAttendanceWidget::buildTitleRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceWidget> self(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 0, 16, 0);
    // The session name, empty when the route gave none, passed through maybeHandleOverflow with
    // 26.
    auto *title = styledLabel(maybeHandleOverflow(m_model->params().sessionName.value_or(QString()), 26),
        ubuntuStyle(22, 700, theme.primaryText()), this);
    title->setObjectName(QStringLiteral("AdminAttendanceTitle"));
    titleRow->addWidget(title, 1);
    // The same glyph that redraw later recolours to show whether any filter is on.
    m_filter = new TesselIconButton(TesselIcon::solid(0xF0B0, 26, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openFilters();
        },
        m_content);
    m_filter->setObjectName(QStringLiteral("AdminAttendanceFilter"));
    titleRow->addWidget(m_filter);
    return titleRow;
}

// The search field (a reload once the typing pauses) and the way to cross training.
QHBoxLayout *AdminAttendanceWidget::buildSearchRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceWidget> self(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(QStringLiteral("AdminAttendanceSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setMinimumHeight(44);
    m_search->addAction(QIcon(TesselIcon::solid(0xF002, 18).pixmap(theme.primaryText())), QLineEdit::TrailingPosition);
    searchRow->addWidget(m_search, 1);
    auto *cross = new TesselIconButton(TesselIcon::solid(0xF061, 26, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (self)
                self->openCrossTraining();
            co_return;
        },
        m_content);
    cross->setObjectName(QStringLiteral("AdminAttendanceCrossTraining"));
    searchRow->addWidget(cross);

    // A debounce: each keystroke restarts the 500 ms single-shot timer, so only a pause reloads.
    // Typing three letters 100 ms apart gives one reload 500 ms after the last letter.
    m_searchWait.setSingleShot(true);
    m_searchWait.setInterval(500);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchWait.start(); });
    connect(&m_searchWait, &QTimer::timeout, this,
        [this] { fireAndForget(reload(), QStringLiteral("AdminAttendance search")); });
    return searchRow;
}

QHBoxLayout *AdminAttendanceWidget::buildViewButtons()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceWidget> self(this);
    auto *views = new QHBoxLayout;
    views->setContentsMargins(16, 0, 16, 0);
    // Both buttons read "- 0" until countQuery replaces their text with adminViewHeaderText.
    m_registeredButton = new FFButtonWidget(QStringLiteral("Registered - 0"), viewButtonStyle(theme.accent1()),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->showView(false);
        },
        m_content);
    m_registeredButton->setObjectName(QStringLiteral("RegisteredView"));
    m_attendedButton = new FFButtonWidget(QStringLiteral("Attended - 0"), viewButtonStyle(theme.accent2()),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->showView(true);
        },
        m_content);
    m_attendedButton->setObjectName(QStringLiteral("AttendedView"));
    views->addWidget(m_registeredButton, 1);
    views->addWidget(m_attendedButton, 1);
    return views;
}

// The tiles' area; a pull asks for a track-2 sync and reloads.
PullToRefreshArea *AdminAttendanceWidget::buildGridArea()
{
    const QPointer<AdminAttendanceWidget> self(this);
    m_area = new PullToRefreshArea(m_content);
    m_area->setObjectName(QStringLiteral("AdminAttendanceArea"));
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A pull first asks for a track-2 sync, then reloads. The reload does not wait for that sync.
    m_area->setOnRefresh([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        requestAdminSync(2);
        co_await self->reload();
    });
    // A placeholder box; the first rebuildGrid takes it out and builds a new one.
    m_gridBox = new QWidget;
    m_gridBox->setObjectName(QStringLiteral("AdminAttendanceGridBox"));
    new QVBoxLayout(m_gridBox);
    m_area->setWidget(m_gridBox);
    // The viewport's resizes reach eventFilter, so the cells can follow a width change that keeps
    // the column count.
    m_area->viewport()->installEventFilter(this);
    return m_area;
}

QHBoxLayout *AdminAttendanceWidget::buildProfileSwitchRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 10);
    bottom->addStretch(1);
    auto *left = styledLabel(QStringLiteral("View\nAttendance"), ubuntuStyle(13, 500, theme.primaryText()), m_content);
    left->setAlignment(Qt::AlignCenter);
    bottom->addWidget(left);
    m_profileSwitch = new AdminSwitch(false, QColor(0xFF04A24C), theme.accent2(), m_content);
    m_profileSwitch->setObjectName(QStringLiteral("ProfileViewSwitch"));
    // toggled calls setProfileView, which in turn sets the switch only when it differs, so the two
    // do not loop.
    connect(m_profileSwitch, &QAbstractButton::toggled, this, &AdminAttendanceWidget::setProfileView);
    bottom->addWidget(m_profileSwitch);
    auto *right = styledLabel(QStringLiteral("Profile\nView"), ubuntuStyle(13, 500, theme.primaryText()), m_content);
    right->setAlignment(Qt::AlignCenter);
    bottom->addWidget(right);
    bottom->addStretch(1);
    return bottom;
}

AdminAttendanceWidget::~AdminAttendanceWidget() = default;

bool AdminAttendanceWidget::showingSpinner() const
{
    return m_stack->currentIndex() == 0;
}

QString AdminAttendanceWidget::registeredText() const
{
    return m_registeredButton->text();
}

QString AdminAttendanceWidget::attendedText() const
{
    return m_attendedButton->text();
}

QColor AdminAttendanceWidget::filterIconColour() const
{
    // An invalid QColor when the button has no icon colour.
    return m_filter->iconColor().value_or(QColor());
}

QCoro::Task<void> AdminAttendanceWidget::opening()
{
    // Every visit starts without filters.
    FFAppState &state = FFAppState::instance();
    // Each visit first deletes the stored filters, then sets the first-start record, so no earlier
    // filter carries over. redraw then shows the reset filter icon before the rows arrive.
    state.deleteLessonNameFilters();
    state.setLessonNameFilters(LessonNameFiltersStruct::firstStart());
    redraw();
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::reload()
{
    QPointer<AdminAttendanceWidget> self(this);
    // Read before the await, so m_lastSearch records the text that was actually queried, even if
    // the user types while the read runs.
    const QString search = m_search->text();
    QCoro::Task<void> read = m_model->reload(search);
    co_await read;
    if (!self)
        co_return;
    ++m_reloadsDone;
    m_lastSearch = search;
    // The grid is rebuilt from the model's new rows, including the empty or failed case, before
    // the counts and tags are redrawn.
    rebuildGrid();
    redraw();
    emit reloaded();
}

QCoro::Task<void> AdminAttendanceWidget::countQuery()
{
    QPointer<AdminAttendanceWidget> self(this);
    QCoro::Task<std::optional<QList<QryAdminAttendanceRow>>> q = m_model->count(m_search->text());
    const std::optional<QList<QryAdminAttendanceRow>> counts = co_await q;
    if (!self)
        co_return;
    // The model gives none both when this count was overtaken by a later one and when it failed.
    // Only a failure, marked by countFailed, takes down the spinner. An overtaken count leaves the
    // page to the later one.
    if (!counts) {
        // A count that failed leaves the page up, saying what it could not read, never its spinner.
        if (m_model->countFailed) {
            m_stack->setCurrentIndex(1);
            emit redrawn();
        }
        co_return;
    }
    // The same rows give both labels: false for the registered side, true for the attended side.
    m_registeredButton->setText(adminViewHeaderText(*counts, false));
    m_attendedButton->setText(adminViewHeaderText(*counts, true));
    m_stack->setCurrentIndex(1);
    emit redrawn();
}

// place is a QPointer, so a tile deleted by a rebuildGrid while the read ran is null here, and the
// cast then yields null. A failed read leaves the tile's spinner in place.
QCoro::Task<void> AdminAttendanceWidget::tagQuery(qint64 personId, QPointer<QWidget> place)
{
    QCoro::Task<std::optional<QStringList>> q = AdminAttendanceModel::tagColours(personId);
    const std::optional<QStringList> colours = co_await q;
    if (!colours)
        co_return;
    if (auto *tile = qobject_cast<RegisterTile *>(place.data()))
        tile->showTags(*colours);
}

void AdminAttendanceWidget::redraw()
{
    const TesselTheme &theme = TesselTheme::of(this);
    // The filter icon takes the primary colour when any lesson-name filter is on, and primaryText
    // otherwise.
    const QColor funnel
        = filterLessonNamesAny(FFAppState::instance().lessonNameFilters()) ? theme.primary() : theme.primaryText();
    m_filter->setButtonIcon(TesselIcon::solid(0xF0B0, 26, funnel));
    // The button of the current view takes accent1 and the other takes accent2. With attendedView
    // true, the attended button is accent1.
    m_registeredButton->setOptions(viewButtonStyle(m_model->attendedView ? theme.accent2() : theme.accent1()));
    m_attendedButton->setOptions(viewButtonStyle(m_model->attendedView ? theme.accent1() : theme.accent2()));
    // Every redraw starts a new count. Only the latest one applies its labels, since the model
    // drops counts overtaken by a later one.
    fireAndForget(countQuery(), QStringLiteral("AdminAttendance counts"));
    // Tags are read again for every tile still alive; entries whose tile was deleted are skipped.
    for (const auto &[id, tile] : std::as_const(m_tiles))
        if (tile)
            fireAndForget(tagQuery(id, tile), QStringLiteral("AdminAttendance tags"));
}

// Called at construction and on each profile-view change, because the bar's background depends on
// that view.
void AdminAttendanceWidget::rebuildIconBar()
{
    const AdminAttendanceParams &p = m_model->params();
    const QPointer<AdminAttendanceWidget> self(this);
    IconBarOptions bar;
    bar.addNewPersonClientId = p.clientId;
    // The session-notes entry is given only when sessionType equals 2.
    if (p.sessionType == 2)
        bar.sessionNotesSessionId = p.sessionId;
    if (m_model->profileView)
        bar.backgroundColour = TesselTheme::of(this).accent1();
    bar.showSettings = true;
    bar.showLogout = false;
    bar.showBack = true;
    bar.showRefresh = true;
    bar.onAction = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->reload();
    };
    auto *fresh = makeIconBar(bar, wrapWithModel(m_model->iconBarModel), m_content);
    // The new bar takes the old one's place in the column. The old bar is hidden at once and
    // deleted by the event loop.
    if (m_iconBar) {
        m_column->replaceWidget(m_iconBar, fresh);
        m_iconBar->hide();
        m_iconBar->deleteLater();
    } else {
        m_column->insertWidget(0, fresh);
    }
    m_iconBar = fresh;
}

void AdminAttendanceWidget::rebuildGrid()
{
    // takeWidget returns the old box to this code. It is hidden and deleted later, together with
    // its tiles.
    QWidget *old = m_area->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // The tile pointers of the old box are dropped here, so redraw never queries tags for tiles
    // about to be deleted.
    m_tiles.clear();
    m_grid = nullptr;
    m_gridBox = new QWidget;
    m_gridBox->setObjectName(QStringLiteral("AdminAttendanceGridBox"));
    auto *column = new QVBoxLayout(m_gridBox);
    column->setContentsMargins(kGridMargin, 0, kGridMargin, 0);
    // Filtered by the current view, then cut to kMaxTiles. With 90 matching rows, 75 tiles are
    // built.
    m_shown = filterLessonNames(m_model->rows, m_model->attendedView).mid(0, kMaxTiles);
    // With no tiles, m_grid stays null, so fitCells does nothing and resizeEvent does not rebuild.
    // m_columns keeps its last value.
    if (m_shown.isEmpty()) {
        // A read that failed is no register without people.
        auto *empty = new NoDataWidget(
            m_model->readFailed ? AdminAttendanceModel::readFailedText() : QStringLiteral("No results to display."));
        empty->setObjectName(QStringLiteral("AdminAttendanceEmpty"));
        empty->setMinimumHeight(300);
        column->addWidget(empty);
        column->addStretch(1);
        m_area->setWidget(m_gridBox);
        return;
    }
    // The column count follows the page's width, while each cell's side follows the viewport's
    // width.
    m_columns = getCrossAxisCount(width());
    auto *gridWidget = new QWidget(m_gridBox);
    gridWidget->setObjectName(QStringLiteral("AdminAttendanceGrid"));
    m_grid = new QGridLayout(gridWidget);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);
    m_side = cellSide();
    for (int i = 0; i < m_shown.size(); ++i) {
        const QryAdminAttendanceRow &row = m_shown[i];
        auto *cell = new QWidget(gridWidget);
        cell->setFixedSize(m_side, m_side);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(5, 5, 5, 5);
        // Image models are looked up by the person id as text and by the tile's index.
        StudentImageModel *imageModel
            = m_model->studentImageModels->getModel(QString::number(row.personId()), i);
        auto *tile = new RegisterTile(row, imageModel, TesselTheme::of(this), cell);
        connect(tile, &RegisterTile::tapped, this,
            [this](qint64 id) { fireAndForget(tap(id), QStringLiteral("register tap")); });
        connect(tile, &RegisterTile::held, this,
            [this](qint64 id) { fireAndForget(longPress(id), QStringLiteral("register long press")); });
        cellLayout->addWidget(tile);
        m_tiles.append({ row.personId(), tile });
        // Filled row by row: with 3 columns, tile 7 lands in row 2, column 1.
        m_grid->addWidget(cell, i / m_columns, i % m_columns);
    }
    // Every column keeps its place, filled or not: a tile that leaves moves none before it.
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnMinimumWidth(c, m_side);
    column->addWidget(gridWidget, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    m_area->setWidget(m_gridBox);
}

QCoro::Task<void> AdminAttendanceWidget::tap(qint64 personId)
{
    // found points into the model's rows, which a reload replaces, so the row is copied before
    // use.
    const QryAdminAttendanceRow *found = m_model->rowOf(personId);
    // While a dialog is open, taps are ignored.
    if (!found || dialogOpen())
        co_return;
    const QryAdminAttendanceRow row = *found;
    const AdminAttendanceParams &p = m_model->params();
    if (m_model->profileView) {
        FFRouter *router = routerForOpenPage(this);
        if (!router)
            co_return;
        // A nonzero isProspect opens the prospect page, and any other value opens the person page.
        router->push(row.isProspect() != 0 ? QStringLiteral("ProspectDetails") : QStringLiteral("PersonDetails"),
            withoutNulls({ { QStringLiteral("personId"), intParam(row.personId()) },
                { QStringLiteral("clientId"), intParam(p.clientId) } }));
        redraw();
        co_return;
    }
    QPointer<AdminAttendanceWidget> self(this);
    // ignored means a mark for this person is already being written, so nothing follows. failed
    // shows the snack bar without reloading. written reloads to show the new state.
    QCoro::Task<AdminAttendanceModel::MarkResult> marking = m_model->toggleAttendance(personId);
    const AdminAttendanceModel::MarkResult result = co_await marking;
    if (!self || result == AdminAttendanceModel::MarkResult::ignored)
        co_return;
    if (result == AdminAttendanceModel::MarkResult::failed) {
        showSnackBar(this, kMarkFailed);
        co_return;
    }
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::longPress(qint64 personId)
{
    const QryAdminAttendanceRow *found = m_model->rowOf(personId);
    const AdminAttendanceParams &p = m_model->params();
    // The popup opens only for non-prospects, with booking enabled, no dialog open and a router
    // for the open page.
    if (!found || dialogOpen() || found->isProspect() != 0 || !p.bookingEnabled || !routerForOpenPage(this))
        co_return;
    QPointer<AdminAttendanceWidget> self(this);
    auto *popup = new StudentActionOptionsWidget(p.sessionId.value_or(0), personId,
        p.sessionDate.value_or(QString()), found->isAttended() == 0 ? 1 : 0, found->isRegistered() == 0 ? 1 : 0);
    // Kept so that dialogOpen() blocks taps, long presses and other dialogs until this one closes.
    m_dialog = OverlayDialog::open(this, popup);
    QCoro::Task<void> closed = OverlayDialog::closed(m_dialog);
    co_await closed;
    if (!self)
        co_return;
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::openFilters()
{
    if (dialogOpen() || !routerForOpenPage(this))
        co_return;
    QPointer<AdminAttendanceWidget> self(this);
    m_dialog = OverlayDialog::open(this, new AdminAttendanceFiltersWidget, 200);
    QCoro::Task<void> closed = OverlayDialog::closed(m_dialog);
    co_await closed;
    if (!self)
        co_return;
    // The dialog may have changed the filters in the app state, so the rows are read again.
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::showView(bool attended)
{
    QPointer<AdminAttendanceWidget> self(this);
    QCoro::Task<bool> shown = m_model->showView(attended, m_search->text());
    // The model answers false when it went meanwhile; then neither the grid nor the buttons are
    // touched.
    if (!co_await shown || !self)
        co_return;
    rebuildGrid();
    redraw();
}

void AdminAttendanceWidget::setProfileView(bool on)
{
    // The guard stops the loop with the switch: setChecked emits toggled, which calls this method
    // again with the same value.
    if (m_model->profileView == on)
        return;
    m_model->profileView = on;
    if (m_profileSwitch->isChecked() != on)
        m_profileSwitch->setChecked(on);
    rebuildIconBar();
    redraw();
}

void AdminAttendanceWidget::openCrossTraining()
{
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    const AdminAttendanceParams &p = m_model->params();
    router->push(QStringLiteral("CrossTraining"),
        withoutNulls({ { QStringLiteral("sessionDate"), textParam(p.sessionDate) },
            { QStringLiteral("sessionId"), intParam(p.sessionId) },
            { QStringLiteral("sessionName"), textParam(p.sessionName) },
            { QStringLiteral("sessionTime"), textParam(p.sessionTime) },
            { QStringLiteral("clientId"), intParam(p.clientId) } }));
}

// A press anywhere on the page that reaches this handler takes the focus away from the focused
// widget, such as the search field.
void AdminAttendanceWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}

void AdminAttendanceWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid is rebuilt only when the column count changes and tiles are shown. A width change
    // with the same count is handled by fitCells.
    if (getCrossAxisCount(width()) != m_columns && !m_shown.isEmpty())
        rebuildGrid();
}

// Square cells, `m_columns` of them and their 1-wide gaps across the grid's room.
int AdminAttendanceWidget::cellSide() const
{
    // The room is the viewport width less both insets, shared by m_columns cells and their 1-wide
    // gaps. A 700-wide viewport gives a room of 692; 4 columns give (692 - 3) / 4 = 172. The
    // result is at least 1.
    const int room = m_area->viewport()->width() - kGridMargin * 2;
    return std::max(1, (room - (m_columns - 1)) / m_columns);
}

// The room across changed with the same number of columns: the cells follow it.
void AdminAttendanceWidget::fitCells()
{
    const int side = cellSide();
    // With no grid, or a side that is unchanged, nothing is resized.
    if (!m_grid || side == m_side)
        return;
    m_side = side;
    for (int i = 0; i < m_grid->count(); ++i)
        if (QWidget *cell = m_grid->itemAt(i)->widget())
            cell->setFixedSize(side, side);
    // The column minimum widths are reset too, otherwise empty columns would keep the old side.
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnMinimumWidth(c, side);
}

bool AdminAttendanceWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        fitCells();
    // The event is always passed on; the filter only watches resizes.
    return QWidget::eventFilter(watched, event);
}

bool AdminAttendanceWidget::dialogOpen() const
{
    // m_dialog turns null once the dialog object is destroyed, so a destroyed dialog counts as
    // closed.
    return m_dialog && !m_dialog->isClosed();
}
