#include "ui/pages/checkin/profile_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/loading_spinner_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/shrink_label.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString rowText(const QryProfileRow &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

qint64 rowInt(const QryProfileRow &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toLongLong();
}

FFButtonOptions buttonOptions(const QWidget *context, const QColor &colour, double height, double fontSize)
{
    FFButtonOptions o;
    o.textStyle = TesselTheme::of(context).titleSmall().override({ .color = QColor(Qt::white), .fontSize = fontSize });
    o.height = height;
    o.color = colour;
    o.elevation = 3;
    o.padding = QMargins(24, 0, 24, 0);
    o.borderRadius = FFBorderRadius::circular(8);
    return o;
}
}

// ---- session tile

SessionTile::SessionTile(const QryProfileRow &row, QWidget *parent)
    : QAbstractButton(parent)
    , m_row(row)
    , m_sessionId(rowInt(row, "SessionId"))
{
    setObjectName(QStringLiteral("SessionTile"));
    setFixedWidth(250);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    const QString name = rowText(row, "SessionName");
    const bool full = rowInt(row, "IsFull") == 1;
    TextStyle nameStyle = TesselTheme::of(this).titleMedium().override({ .color = QColor(Qt::white) });
    // "FULL!" in bold before the name; the line shrinks to fit, down to 12.
    auto *nameLabel = new ShrinkLabel(QString(), nameStyle, 12, 1, this);
    nameLabel->setTextFormat(full ? Qt::RichText : Qt::PlainText);
    nameLabel->setShrinkText(full ? QStringLiteral("<b>FULL!</b> ") + name.toHtmlEscaped() : name);
    nameLabel->setObjectName(QStringLiteral("SessionTileName"));
    m_name = nameLabel;
    const QString time = rowText(row, "SessionTime");
    m_time = new QLabel(time.isEmpty() ? QStringLiteral("-") : time, this);
    m_time->setObjectName(QStringLiteral("SessionTileTime"));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(TesselTheme::of(this).bodyMedium().override({ .color = QColor(Qt::white) }).styleSheet());
    layout->addWidget(m_name);
    layout->addWidget(m_time);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 0x33));
    setGraphicsEffect(shadow);
}

void SessionTile::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QString SessionTile::nameText() const
{
    return m_name->text();
}

QString SessionTile::timeText() const
{
    return m_time->text();
}

void SessionTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, m_colour);
}

// ---- the screen

ProfileParams ProfileWidget::readParams(const QVariantMap &p)
{
    ProfileParams out;
    out.studentId = optionalInt(p.value(QStringLiteral("studentId")));
    out.studentImage = optionalText(p.value(QStringLiteral("studentImage")));
    out.studentFullName = optionalText(p.value(QStringLiteral("studentFullName")));
    out.previousPage = optionalText(p.value(QStringLiteral("previousPage")));
    out.locationId = optionalInt(p.value(QStringLiteral("locationId")));
    out.isProspect = p.value(QStringLiteral("isProspect")).toBool(); // absent: false
    return out;
}

ProfileWidget::ProfileWidget(const QVariantMap &params, QWidget *parent)
    : ProfileWidget(readParams(params), parent)
{
}

ProfileWidget::ProfileWidget(ProfileParams params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<ProfileModel>(this, nullptr, [&] { return new ProfileModel(params); }))
{
    setObjectName(QStringLiteral("Profile"));
    const TesselTheme &theme = TesselTheme::of(this);
    paintPageBackground(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    m_back = new TesselIconButton(
        TesselIcon::solid(U'\uF060', 30, theme.primaryText()),
        [this]() -> QCoro::Task<void> {
            if (m_model->submitting())
                co_return;
            if (FFRouter *router = routerForOpenPage(this))
                router->go(QStringLiteral("SelectProfile"),
                    withoutNulls({ intParam(QStringLiteral("locationId"), m_model->params().locationId) }));
        },
        this);
    m_back->setObjectName(QStringLiteral("ProfileBack"));
    layout->addWidget(m_back, 0, Qt::AlignLeft);

    m_image = new StudentImageWidget(
        m_model->params().studentImage, wrapWithModel(m_model->studentImageModel, [this] { update(); }), this);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);

    TextStyle nameStyle
        = theme.headlineSmall().override({ .color = theme.primaryText(), .fontSize = 26.0, .fontWeight = 700 });
    m_name = new ShrinkLabel(m_model->params().studentFullName.value_or(QString()), nameStyle, 19, 4, this);
    m_name->setObjectName(QStringLiteral("ProfileName"));
    layout->addWidget(m_name);

    m_registerAll = new FFButtonWidget(
        QStringLiteral("Register for ALL today's lessons"), buttonOptions(this, theme.primary(), 50, 18),
        [this] { return registerAll(); }, this);
    m_registerAll->setObjectName(QStringLiteral("RegisterAll"));
    layout->addWidget(m_registerAll, 0, Qt::AlignHCenter);

    for (const QString &line : { QStringLiteral("Or select the classes"), QStringLiteral("you are attending today") }) {
        auto *l = new QLabel(line, this);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(theme.bodyLarge().override({ .color = theme.primaryText() }).styleSheet());
        layout->addWidget(l);
    }

    layout->addWidget(buildSessionList(), 1);

    layout->addLayout(buildButtons());

    connect(&FFAppState::instance(), &FFAppState::changed, this, [this] { refresh(); });
    refresh();
    // The opening steps run once, after the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(open(), QStringLiteral("Profile opening")); });
}

ProfileWidget::~ProfileWidget() = default;

// The session tiles under a spinner until today's sessions are read.
QWidget *ProfileWidget::buildSessionList()
{
    m_listArea = new QWidget(this);
    m_listArea->setObjectName(QStringLiteral("SessionList"));
    auto *areaLayout = new QVBoxLayout(m_listArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new LoadingSpinnerWidget(nullptr, m_listArea);
    areaLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    auto *scroll = new QScrollArea(m_listArea);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *tilesHolder = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(tilesHolder);
    m_listLayout->setContentsMargins(8, 8, 8, 8);
    m_listLayout->setSpacing(10);
    m_listLayout->addStretch();
    scroll->setWidget(tilesHolder);
    scroll->viewport()->setAutoFillBackground(false);
    tilesHolder->setAutoFillBackground(false);
    areaLayout->addWidget(scroll, 1);
    return m_listArea;
}

// "Register" and "Cancel" (which returns to where the check-in started).
QHBoxLayout *ProfileWidget::buildButtons()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    FFButtonOptions registerOptions = buttonOptions(this, QColor(0xFF04A24C), 50, 18);
    registerOptions.disabledColor = QColor(0xFFCCCCCC);
    m_register = new FFButtonWidget(
        QStringLiteral("Register"), registerOptions, [this] { return registerSelected(); }, this);
    m_register->setObjectName(QStringLiteral("Register"));
    m_cancel = new FFButtonWidget(
        QStringLiteral("Cancel"), buttonOptions(this, theme.alternate(), 50, 18),
        [this]() -> QCoro::Task<void> {
            if (m_model->submitting())
                co_return;
            QCoro::Task<void> back = m_model->navigateBack(this);
            co_await back;
        },
        this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    bottom->addStretch();
    bottom->addWidget(m_register);
    bottom->addWidget(m_cancel);
    bottom->addStretch();
    return bottom;
}

QList<SessionTile *> ProfileWidget::tiles() const
{
    return m_tiles;
}

void ProfileWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->hide();
    QWidget::mousePressEvent(event);
}

void ProfileWidget::refresh()
{
    ProfileModel *m = m_model.get();
    if (!m)
        return;
    m_listArea->setVisible(m->hasSessions);
    m_spinner->setVisible(m->todaySessions.isEmpty());
    if (m_tilesGeneration != m_sessionsGeneration)
        rebuildTiles();
    for (SessionTile *t : m_tiles) {
        const QryProfileRow &r = t->row();
        t->setColour(getColorV2(t->sessionId(), m->selectedSessionIds, rowInt(r, "IsFull"), rowInt(r, "IsRegistered"),
            rowInt(r, "BookingCondition")));
    }
    m_register->setEnabled(!m->selectedSessionIds.isEmpty());
}

void ProfileWidget::rebuildTiles()
{
    m_tilesGeneration = m_sessionsGeneration;
    for (SessionTile *t : std::exchange(m_tiles, {}))
        t->deleteLater();
    for (const QryProfileRow &row : m_model->todaySessions) {
        auto *tile = new SessionTile(row, m_listLayout->parentWidget());
        const qint64 id = tile->sessionId();
        connect(tile, &QAbstractButton::clicked, this,
            [this, id] { fireAndForget(tileTapped(id), QStringLiteral("session tile")); });
        m_listLayout->insertWidget(m_listLayout->count() - 1, tile, 0, Qt::AlignHCenter);
        m_tiles.append(tile);
    }
}

QCoro::Task<void> ProfileWidget::tileTapped(qint64 sessionId)
{
    QPointer<ProfileWidget> self(this);
    const QryProfileRow *row = nullptr;
    for (const QryProfileRow &r : m_model->todaySessions)
        if (rowInt(r, "SessionId") == sessionId)
            row = &r;
    if (!row)
        co_return;
    if (rowInt(*row, "IsFull") == 1) {
        QCoro::Task<void> shown = KioskAlert::show(this, QStringLiteral("Lesson is Full"),
            QStringLiteral("Sorry, the lesson capacity has been reached. Please see your instructor for assistance."));
        co_await shown;
        co_return;
    }
    if (rowInt(*row, "IsRegistered") == 0 && rowInt(*row, "BookingCondition") != 1) {
        QCoro::Task<void> shown = KioskAlert::show(this, QStringLiteral("Booking Required"),
            QStringLiteral("You need to book this lesson before marking attendance."));
        co_await shown;
        co_return;
    }
    updateSelectedSessionsToRegister(sessionId, m_model->selectedSessionIds);
    refresh();
}

QCoro::Task<void> ProfileWidget::open()
{
    QPointer<ProfileWidget> self(this);
    QCoro::Task<std::optional<QList<QryProfileRow>>> read = m_model->readTodaySessions();
    const std::optional<QList<QryProfileRow>> answer = co_await read;
    if (!self)
        co_return;
    if (!answer) {
        // A list that cannot be read is no day without lessons: the student is told it failed.
        QCoro::Task<void> shown = KioskAlert::show(this, QStringLiteral("Lesson Lookup Failed"),
            QStringLiteral("Today's lessons could not be read. Please try again."));
        co_await shown;
        if (self) {
            QCoro::Task<void> back = self->m_model->navigateBack(self);
            co_await back;
        }
        if (self) {
            self->m_openingDone = true;
            emit self->openingFinished();
        }
        co_return;
    }
    const QList<QryProfileRow> rows = *answer;
    ProfileModel *m = m_model.get();
    m->openRows = rows;
    m->todaySessions = rows;
    m->hasSessions = !rows.isEmpty();
    ++m_sessionsGeneration;
    refresh();

    if (m->todaySessions.isEmpty()) {
        QPointer<ResultSheet> sheet = ResultSheet::open(this, new FailedWidget());
        if (sheet)
            connect(sheet, &ResultSheet::overlayClosed, this, [this] { refresh(); });
        QCoro::Task<void> wait = delay(messageDisplaySeconds());
        co_await wait;
        closeResultSheet(sheet);
        if (self) {
            QCoro::Task<void> back = self->m_model->navigateBack(self);
            co_await back;
        }
        ProfileModel::requestSync();
    } else if (m->todaySessions.size() == 1 && isEligible(m->todaySessions.first())) {
        m->selectedSessionIds = { rowInt(m->todaySessions.first(), "SessionId") };
        refresh();
        QCoro::Task<bool> submitted = m->submit(this);
        co_await submitted;
        if (self) {
            self->refresh();
            QCoro::Task<void> back = self->m_model->navigateBack(self);
            co_await back;
        }
        // A check-in may have been written even if the screen went meanwhile.
        ProfileModel::requestSync();
    }
    if (self) {
        self->m_openingDone = true;
        emit self->openingFinished();
        emit self->waitingForTap();
    }
}

bool ProfileWidget::waitsForTap() const
{
    if (!m_openingDone || m_model->submitting() || !routerForOpenPage(this))
        return false;
    // A sheet, an alert or the lock over the page is waited for first.
    for (const QWidget *child : window()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isAncestorOf(this))
            return false;
    return true;
}

bool ProfileWidget::giveWayToNewerScan()
{
    if (!waitsForTap())
        return false;
    m_cancel->click();
    return true;
}

QCoro::Task<void> ProfileWidget::registerAll()
{
    if (m_model->submitting())
        co_return;
    QList<qint64> eligible;
    for (const QryProfileRow &r : m_model->todaySessions)
        if (isEligible(r))
            eligible.append(rowInt(r, "SessionId"));
    m_model->selectedSessionIds = eligible;
    refresh();
    QCoro::Task<void> follow = submitAndFollow(true);
    co_await follow;
}

QCoro::Task<void> ProfileWidget::registerSelected()
{
    if (m_model->submitting() || m_model->selectedSessionIds.isEmpty())
        co_return;
    QCoro::Task<void> follow = submitAndFollow(false);
    co_await follow;
}

QCoro::Task<void> ProfileWidget::submitAndFollow(bool all)
{
    QPointer<ProfileWidget> self(this);
    QPointer<ProfileModel> model(m_model.get());
    QCoro::Task<bool> submitted = model->submit(this);
    const bool ok = co_await submitted;
    if (!self || !model) {
        ProfileModel::requestSync();
        co_return;
    }
    (all ? model->allSubmitResult : model->registerSubmitResult) = ok;
    if (ok) {
        QCoro::Task<void> back = model->navigateBack(self);
        co_await back;
    } else {
        QCoro::Task<std::optional<QList<QryProfileRow>>> read = model->readTodaySessions();
        const std::optional<QList<QryProfileRow>> rows = co_await read;
        if (rows && self && model) {
            (all ? model->allRows : model->registerRows) = *rows;
            model->todaySessions = *rows;
            ++self->m_sessionsGeneration;
        }
    }
    ProfileModel::requestSync();
    if (self) {
        self->refresh();
        emit self->waitingForTap();
    }
}
