#include "ui/pages/admin/admin_attendance_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/utilities.h"
#include "db/rows/people_rows.h"
#include "db/sqlite_manager.h"
#include "ui/components/admin_common.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/components/snack_bar.h"
#include "ui/components/student_image_widget.h"
#include "ui/components/sync_listener_widget.h"
#include "ui/pages/admin/admin_attendance_filters_widget.h"
#include "ui/pages/admin/session_select_widget.h"
#include "ui/pages/admin/student_action_options_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QDebug>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kMaxTiles = 75;
constexpr int kLongPressMs = 500;

const QString kMarkFailed = QStringLiteral("The attendance could not be saved. Please try again.");

// A row of icons, centred, scrolling sideways when too wide.
QWidget *iconStrip(const QList<QPixmap> &icons, int spacing, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(22);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch(1);
    for (const QPixmap &p : icons) {
        auto *l = new QLabel(inner);
        l->setPixmap(p);
        row->addWidget(l);
    }
    row->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// One person of the register: photo, name, status and tag icons. A tap marks
// (or opens the record); holding it opens the book and attend popup.
class RegisterTile : public QFrame
{
public:
    RegisterTile(const QryAdminAttendanceRow &row, StudentImageModel *imageModel, AdminAttendanceWidget *page,
        QWidget *parent)
        : QFrame(parent)
        , m_personId(row.personId())
        , m_page(page)
    {
        setObjectName(QStringLiteral("RegisterTile_%1").arg(row.personId()));
        const TesselTheme &theme = TesselTheme::of(page);
        border = registerTileColour(row, theme);
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: 2px solid %3; border-radius: 12px; }")
                          .arg(objectName(), theme.secondaryBackground().name(), border.name()));
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 0x33));
        setGraphicsEffect(shadow);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(4);
        auto *photo = new StudentImageWidget(row.imageUrl(), wrapWithModel(imageModel), this);
        column->addWidget(photo, 0, Qt::AlignHCenter);
        auto *name = new ShrinkLabel(
            maybeHandleOverflow(row.studentName(), 25), ubuntuStyle(16, 500, theme.primaryText()), 12, 1, this);
        name->setObjectName(QStringLiteral("RegisterTileName"));
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(name);

        QList<QPixmap> status;
        auto add = [&](bool on, TesselIcon icon, const QColor &c) {
            if (on)
                status.append(icon.pixmap(c));
        };
        add(row.isRegistered() == 1, TesselIcon::solid(0xF02E, 18), theme.primaryText());
        add(row.hasPhotoConsent() == 1, TesselIcon::solid(0xF030, 18), QColor(0xFF04A24C));
        add(row.hasPhotoConsent() == 0, TesselIcon::solid(0xF4E2, 18), theme.customColor5());
        add(row.isBirthday() == 1, TesselIcon::solid(0xF1FD, 18), theme.customColor8());
        add(row.hasMedical() == 1, TesselIcon::solid(0xF0FA, 18), theme.customColor6());
        add(row.failedPayment() == 1, TesselIcon::solid(0xF154, 18), theme.accent3());
        add(row.isOvertraining() == 1, TesselIcon::solid(0xF44B, 18), theme.primaryText());
        statusIcons = int(status.size());
        auto *strip = iconStrip(status, 10, this);
        strip->setObjectName(QStringLiteral("RegisterTileStatus"));
        column->addWidget(strip);

        tags = new QWidget(this);
        tags->setObjectName(QStringLiteral("RegisterTileTags"));
        auto *tagLayout = new QVBoxLayout(tags);
        tagLayout->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), tags);
        spinner->setObjectName(QStringLiteral("RegisterTileTagSpinner"));
        tagLayout->addWidget(spinner, 0, Qt::AlignCenter);
        column->addWidget(tags);
        column->addStretch(1);

        m_hold.setSingleShot(true);
        m_hold.setInterval(kLongPressMs);
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            m_held = true;
            if (m_page)
                fireAndForget(m_page->longPress(m_personId), QStringLiteral("register long press"));
        });
    }

    // Replaces the tag place by one icon per tag colour.
    void showTags(const QStringList &colours)
    {
        auto *layout = static_cast<QVBoxLayout *>(tags->layout());
        clearLayout(layout, ClearWidgets::later);
        QList<QPixmap> icons;
        for (const QString &c : colours)
            icons.append(TesselIcon::solid(0xF02B, 18).pixmap(getColorFromString(c)));
        tagCount = int(icons.size());
        layout->addWidget(iconStrip(icons, 6, tags));
    }

    QColor border;
    QWidget *tags = nullptr;
    int statusIcons = 0;
    int tagCount = -1;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        QFrame::mousePressEvent(e);
        if (e->button() != Qt::LeftButton)
            return;
        if (QWidget *f = window()->focusWidget())
            f->clearFocus();
        m_held = false;
        m_hold.start();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QFrame::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton)
            return;
        const bool wasHeld = m_held || !m_hold.isActive();
        m_hold.stop();
        if (wasHeld || !rect().contains(e->position().toPoint()) || !m_page)
            return;
        fireAndForget(m_page->tap(m_personId), QStringLiteral("register tap"));
    }

private:
    qint64 m_personId;
    QPointer<AdminAttendanceWidget> m_page;
    QTimer m_hold;
    bool m_held = false;
};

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

// ---- parameters and pure rules

AdminAttendanceParams AdminAttendanceParams::fromRoute(const QVariantMap &params)
{
    AdminAttendanceParams p;
    p.sessionId = optionalInt(params.value(QStringLiteral("sessionId")));
    p.sessionDate = optionalText(params.value(QStringLiteral("sessionDate")));
    p.sessionName = optionalText(params.value(QStringLiteral("sessionName")));
    p.clientId = optionalInt(params.value(QStringLiteral("clientId")));
    p.sessionTime = optionalText(params.value(QStringLiteral("sessionTime")));
    p.sessionType = optionalInt(params.value(QStringLiteral("sessionType")));
    const QVariant booking = params.value(QStringLiteral("bookingEnabled"));
    p.bookingEnabled = !booking.isNull() && booking.toBool();
    return p;
}

RegisterQueryFlags RegisterQueryFlags::fromFilters(const LessonNameFiltersStruct &f)
{
    const QStringList tags = f.tags();
    RegisterQueryFlags flags;
    flags.birthday = !tags.contains(RegisterTags::birthday);
    flags.registered = !tags.contains(RegisterTags::booked);
    flags.cancelled = f.cancelledStudents();
    flags.ddStudents = f.ddStudent();
    flags.failedPayment = !tags.contains(RegisterTags::failedPayment);
    flags.medical = !tags.contains(RegisterTags::medical);
    flags.photoConsent = f.photoConsent() != QLatin1String("Consent");
    flags.overtraining = !tags.contains(RegisterTags::overtraining);
    flags.noPhotoConsent = f.photoConsent() != QLatin1String("NoConsent");
    flags.prospects = f.prospect();
    flags.students = f.student();
    flags.suspended = f.suspendedStudent();
    return flags;
}

QColor registerTileColour(const QryAdminAttendanceRow &row, const TesselTheme &theme)
{
    if (row.isProspect() == 1)
        return theme.prospect();
    if (row.isCancelled() == 1)
        return QColor(0xFFE21C3D);
    if (row.isSuspended() == 1)
        return theme.customColor6();
    if (row.isDD() == 1)
        return QColor(0xFF04A24C);
    return theme.customColor2();
}

// ---- model

AdminAttendanceModel::AdminAttendanceModel(AdminAttendanceParams params, QObject *parent)
    : TesselModel(parent)
    , m_params(std::move(params))
{
}

AdminAttendanceModel::~AdminAttendanceModel() = default;

void AdminAttendanceModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
    studentImageModels = std::make_unique<TesselDynamicModels<StudentImageModel>>([] {
        auto *m = new StudentImageModel;
        m->init(nullptr);
        return m;
    });
}

void AdminAttendanceModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
    if (studentImageModels)
        studentImageModels->dispose();
}

QCoro::Task<QList<QryAdminAttendanceRow>> AdminAttendanceModel::query(QString search) const
{
    const RegisterQueryFlags f = RegisterQueryFlags::fromFilters(FFAppState::instance().lessonNameFilters());
    QCoro::Task<QList<QryAdminAttendanceRow>> q = SQLiteManager::instance().qryAdminAttendance(search,
        m_params.sessionDate.value_or(QString()), m_params.sessionId.value_or(0), f.birthday, f.registered,
        f.cancelled, f.ddStudents, f.failedPayment, f.medical, f.photoConsent, f.overtraining, f.noPhotoConsent,
        f.prospects, f.students, f.suspended);
    co_return co_await q;
}

QCoro::Task<void> AdminAttendanceModel::mark(const QryAdminAttendanceRow &row) const
{
    const qint64 value = row.isAttended() == 0 ? 1 : 0;
    const QString date = m_params.sessionDate.value_or(QString());
    const qint64 session = m_params.sessionId.value_or(0);
    if (row.isProspect() != 0) {
        QCoro::Task<void> w = SQLiteManager::instance().markAppointment(value, row.personId(), date, session);
        co_await w;
    } else {
        QCoro::Task<void> w = SQLiteManager::instance().markAttendance(value, row.personId(), date, session);
        co_await w;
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
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceWidget> self(this);
    const AdminAttendanceParams &p = m_model->params();

    m_stack = new QStackedLayout(this);
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), spinnerBox);
    spinner->setObjectName(QStringLiteral("AdminAttendanceSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);

    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    rebuildIconBar();

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 0, 16, 0);
    auto *title = styledLabel(
        maybeHandleOverflow(p.sessionName.value_or(QString()), 26), ubuntuStyle(22, 700, theme.primaryText()), this);
    title->setObjectName(QStringLiteral("AdminAttendanceTitle"));
    titleRow->addWidget(title, 1);
    m_filter = new TesselIconButton(TesselIcon::solid(0xF0B0, 26, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openFilters();
        },
        m_content);
    m_filter->setObjectName(QStringLiteral("AdminAttendanceFilter"));
    titleRow->addWidget(m_filter);
    m_column->addLayout(titleRow);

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
    m_column->addLayout(searchRow);

    m_searchWait.setSingleShot(true);
    m_searchWait.setInterval(500);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchWait.start(); });
    connect(&m_searchWait, &QTimer::timeout, this,
        [this] { fireAndForget(reload(), QStringLiteral("AdminAttendance search")); });

    auto *views = new QHBoxLayout;
    views->setContentsMargins(16, 0, 16, 0);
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
    m_column->addLayout(views);

    m_area = new PullToRefreshArea(m_content);
    m_area->setObjectName(QStringLiteral("AdminAttendanceArea"));
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_area->setOnRefresh([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        requestAdminSync(2);
        co_await self->reload();
    });
    m_gridBox = new QWidget;
    m_gridBox->setObjectName(QStringLiteral("AdminAttendanceGridBox"));
    new QVBoxLayout(m_gridBox);
    m_area->setWidget(m_gridBox);
    m_column->addWidget(m_area, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 10);
    bottom->addStretch(1);
    auto *left = styledLabel(QStringLiteral("View\nAttendance"), ubuntuStyle(13, 500, theme.primaryText()), m_content);
    left->setAlignment(Qt::AlignCenter);
    bottom->addWidget(left);
    m_profileSwitch = new AdminSwitch(false, QColor(0xFF04A24C), theme.accent2(), m_content);
    m_profileSwitch->setObjectName(QStringLiteral("ProfileViewSwitch"));
    connect(m_profileSwitch, &QAbstractButton::toggled, this, &AdminAttendanceWidget::setProfileView);
    bottom->addWidget(m_profileSwitch);
    auto *right = styledLabel(QStringLiteral("Profile\nView"), ubuntuStyle(13, 500, theme.primaryText()), m_content);
    right->setAlignment(Qt::AlignCenter);
    bottom->addWidget(right);
    bottom->addStretch(1);
    m_column->addLayout(bottom);

    m_column->addWidget(new SyncListenerWidget(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->reload();
        },
        m_content));

    m_stack->addWidget(m_content);
    m_stack->setCurrentIndex(0);

    connect(&FFAppState::instance(), &FFAppState::changed, this, &AdminAttendanceWidget::redraw);
    QTimer::singleShot(0, this, [this] { fireAndForget(opening(), QStringLiteral("AdminAttendance opening")); });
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
    return m_filter->iconColor().value_or(QColor());
}

QCoro::Task<void> AdminAttendanceWidget::opening()
{
    // Every visit starts without filters.
    FFAppState &state = FFAppState::instance();
    state.deleteLessonNameFilters();
    state.setLessonNameFilters(LessonNameFiltersStruct::firstStart());
    redraw();
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::reload()
{
    QPointer<AdminAttendanceWidget> self(this);
    const QString search = m_search->text();
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = m_model->query(search);
        QList<QryAdminAttendanceRow> rows = co_await q;
        if (!self)
            co_return;
        m_model->rows = rows;
    } catch (const std::exception &e) {
        // The current rows stay as they were.
        qWarning().noquote() << QStringLiteral("Reading the register failed: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return;
    }
    ++m_reloadsDone;
    m_lastSearch = search;
    rebuildGrid();
    redraw();
    emit reloaded();
}

QCoro::Task<void> AdminAttendanceWidget::countQuery()
{
    QPointer<AdminAttendanceWidget> self(this);
    const int generation = ++m_countGeneration;
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = m_model->query(m_search->text());
        QList<QryAdminAttendanceRow> rows = co_await q;
        if (!self || generation != m_countGeneration)
            co_return;
        m_counts = rows;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Counting the register failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    m_registeredButton->setText(adminViewHeaderText(*m_counts, false));
    m_attendedButton->setText(adminViewHeaderText(*m_counts, true));
    m_stack->setCurrentIndex(1);
    emit redrawn();
}

QCoro::Task<void> AdminAttendanceWidget::tagQuery(qint64 personId, QPointer<QWidget> place)
{
    QStringList colours;
    try {
        QCoro::Task<QList<GetStudentTagsRow>> q = SQLiteManager::instance().getStudentTags(personId);
        const QList<GetStudentTagsRow> tags = co_await q;
        for (const GetStudentTagsRow &t : tags)
            colours.append(t.colour());
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Reading the tags failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    if (auto *tile = static_cast<RegisterTile *>(place.data()))
        tile->showTags(colours);
}

void AdminAttendanceWidget::redraw()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QColor funnel
        = filterLessonNamesAny(FFAppState::instance().lessonNameFilters()) ? theme.primary() : theme.primaryText();
    m_filter->setButtonIcon(TesselIcon::solid(0xF0B0, 26, funnel));
    m_registeredButton->setOptions(viewButtonStyle(m_model->attendedView ? theme.accent2() : theme.accent1()));
    m_attendedButton->setOptions(viewButtonStyle(m_model->attendedView ? theme.accent1() : theme.accent2()));
    fireAndForget(countQuery(), QStringLiteral("AdminAttendance counts"));
    for (const auto &[id, tile] : std::as_const(m_tiles))
        if (tile)
            fireAndForget(tagQuery(id, tile), QStringLiteral("AdminAttendance tags"));
}

void AdminAttendanceWidget::rebuildIconBar()
{
    const AdminAttendanceParams &p = m_model->params();
    const QPointer<AdminAttendanceWidget> self(this);
    IconBarOptions bar;
    bar.addNewPersonClientId = p.clientId;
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
    auto *fresh = new IconBarWidget(bar, wrapWithModel(m_model->iconBarModel), m_content);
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
    QWidget *old = m_area->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_tiles.clear();
    m_gridBox = new QWidget;
    m_gridBox->setObjectName(QStringLiteral("AdminAttendanceGridBox"));
    auto *column = new QVBoxLayout(m_gridBox);
    column->setContentsMargins(4, 0, 4, 0);
    m_shown = filterLessonNames(m_model->rows, m_model->attendedView).mid(0, kMaxTiles);
    if (m_shown.isEmpty()) {
        auto *empty = new NoDataWidget(QStringLiteral("No results to display."));
        empty->setObjectName(QStringLiteral("AdminAttendanceEmpty"));
        empty->setFixedHeight(300);
        column->addWidget(empty);
        column->addStretch(1);
        m_area->setWidget(m_gridBox);
        return;
    }
    m_columns = getCrossAxisCount(width());
    auto *gridWidget = new QWidget(m_gridBox);
    gridWidget->setObjectName(QStringLiteral("AdminAttendanceGrid"));
    auto *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const int side = std::max(120, (std::max(width(), 240) - 30 - (m_columns - 1)) / m_columns);
    for (int i = 0; i < m_shown.size(); ++i) {
        const QryAdminAttendanceRow &row = m_shown[i];
        auto *cell = new QWidget(gridWidget);
        cell->setFixedSize(side, side);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(5, 5, 5, 5);
        StudentImageModel *imageModel
            = m_model->studentImageModels->getModel(QString::number(row.personId()), i);
        auto *tile = new RegisterTile(row, imageModel, this, cell);
        cellLayout->addWidget(tile);
        m_tiles.append({ row.personId(), tile });
        grid->addWidget(cell, i / m_columns, i % m_columns);
    }
    column->addWidget(gridWidget, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    m_area->setWidget(m_gridBox);
}

const QryAdminAttendanceRow *AdminAttendanceWidget::rowOf(qint64 personId) const
{
    for (const QryAdminAttendanceRow &r : m_model->rows)
        if (r.personId() == personId)
            return &r;
    return nullptr;
}

QCoro::Task<void> AdminAttendanceWidget::tap(qint64 personId)
{
    const QryAdminAttendanceRow *found = rowOf(personId);
    if (!found || dialogOpen())
        co_return;
    const QryAdminAttendanceRow row = *found;
    const AdminAttendanceParams &p = m_model->params();
    if (m_model->profileView) {
        FFRouter *router = routerForOpenPage(this);
        if (!router)
            co_return;
        router->push(row.isProspect() != 0 ? QStringLiteral("ProspectDetails") : QStringLiteral("PersonDetails"),
            withoutNulls({ { QStringLiteral("personId"), intParam(row.personId()) },
                { QStringLiteral("clientId"), intParam(p.clientId) } }));
        redraw();
        co_return;
    }
    // A second tap on the person while the first one is written changes nothing.
    if (m_marking.contains(personId))
        co_return;
    m_marking.insert(personId);
    QPointer<AdminAttendanceWidget> self(this);
    bool written = false;
    try {
        QCoro::Task<void> w = m_model->mark(row);
        co_await w;
        written = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Marking the attendance failed: ") + QString::fromUtf8(e.what());
    }
    // A written mark goes up even when the page has closed meanwhile.
    if (written)
        requestAdminSync(1);
    if (!self)
        co_return;
    m_marking.remove(personId);
    if (!written) {
        showSnackBar(this, kMarkFailed);
        co_return;
    }
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::longPress(qint64 personId)
{
    const QryAdminAttendanceRow *found = rowOf(personId);
    const AdminAttendanceParams &p = m_model->params();
    if (!found || dialogOpen() || found->isProspect() != 0 || !p.bookingEnabled || !routerForOpenPage(this))
        co_return;
    QPointer<AdminAttendanceWidget> self(this);
    auto *popup = new StudentActionOptionsWidget(p.sessionId.value_or(0), personId,
        p.sessionDate.value_or(QString()), found->isAttended() == 0 ? 1 : 0, found->isRegistered() == 0 ? 1 : 0);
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
    co_await reload();
}

QCoro::Task<void> AdminAttendanceWidget::showView(bool attended)
{
    QPointer<AdminAttendanceWidget> self(this);
    QList<QryAdminAttendanceRow> rows;
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = m_model->query(m_search->text());
        rows = co_await q;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Reading the register failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self)
        co_return;
    m_model->attendedView = attended;
    m_model->rows = rows;
    rebuildGrid();
    redraw();
}

void AdminAttendanceWidget::setProfileView(bool on)
{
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

void AdminAttendanceWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}

void AdminAttendanceWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (getCrossAxisCount(width()) != m_columns && !m_shown.isEmpty())
        rebuildGrid();
}

bool AdminAttendanceWidget::dialogOpen() const
{
    return m_dialog && !m_dialog->isClosed();
}
