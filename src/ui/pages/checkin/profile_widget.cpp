#include "ui/pages/checkin/profile_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/loading_spinner_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/paint_hold.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/shrink_label.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QImage>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {
// Three box passes over the alpha of `image` (premultiplied black), as wide as
// `radius` each: close to a gaussian blur.
void blurAlpha(QImage &image, int radius)
{
    const int w = image.width(), h = image.height();
    std::vector<int> a(size_t(w) * size_t(h)), line(size_t(std::max(w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(image.pixel(x, y));
    // One running-sum pass along `lines` lines of `count` values each, `stride` apart.
    const auto pass = [&](int count, int stride, int lines, int lineStride) {
        for (int l = 0; l < lines; ++l) {
            int *first = a.data() + size_t(l) * size_t(lineStride);
            for (int i = 0; i < count; ++i)
                line[size_t(i)] = first[size_t(i) * size_t(stride)];
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += line[size_t(std::clamp(i, 0, count - 1))];
            for (int i = 0; i < count; ++i) {
                first[size_t(i) * size_t(stride)] = sum / (2 * radius + 1);
                sum += line[size_t(std::min(i + radius + 1, count - 1))] - line[size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(w, 1, h, w); // along the rows
        pass(h, w, w, 1); // along the columns
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, a[size_t(y) * size_t(w) + size_t(x)]));
}

// A tile's soft shadow, 2 below it and blurred over about 4, at the tile's
// place plus the room around it: made once per tile size and kept.
QPixmap tileShadow(QSize tile, qreal ratio)
{
    const QString key = QStringLiteral("rostela-session-tile-shadow-%1x%2-%3")
                            .arg(tile.width())
                            .arg(tile.height())
                            .arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int room = SessionTile::kShadowRoom;
    const QSize box = tile + QSize(2 * room, 2 * room);
    QImage image((QSizeF(box) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(room, room + 2), QSizeF(tile)), 8, 8);
        p.fillPath(path, QColor(0, 0, 0, 0x33));
    }
    blurAlpha(image, std::max(1, int(std::lround(1.5 * ratio))));
    QPixmap shadow = QPixmap::fromImage(image);
    shadow.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, shadow);
    return shadow;
}

// The column the tiles stand in: it draws their shadows under them.
class SessionColumn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QMargins room(SessionTile::kShadowRoom, SessionTile::kShadowRoom, SessionTile::kShadowRoom,
            SessionTile::kShadowRoom);
        for (const SessionTile *tile : findChildren<SessionTile *>(Qt::FindDirectChildrenOnly)) {
            const QRect around = tile->geometry().marginsAdded(room);
            if (tile->isVisible() && event->rect().intersects(around))
                p.drawPixmap(around.topLeft(), tileShadow(tile->size(), devicePixelRatioF()));
        }
    }
};
}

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
    // A font and a palette rather than a style sheet: nothing to parse and
    // polish again when the page takes its place in the window.
    m_time = styledLabel(time.isEmpty() ? QStringLiteral("-") : time,
        TesselTheme::of(this).bodyMedium().override({ .color = QColor(Qt::white) }), this);
    m_time->setObjectName(QStringLiteral("SessionTileTime"));
    m_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_name);
    layout->addWidget(m_time);
}

void SessionTile::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    shadowMoved(QRect(event->oldPos(), size()));
}

void SessionTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    shadowMoved(QRect(pos(), event->oldSize()));
}

// The list repaints the shadow where it was and where it is now.
void SessionTile::shadowMoved(const QRect &was)
{
    QWidget *list = parentWidget();
    if (!list)
        return;
    const QMargins room(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    list->update(was.marginsAdded(room));
    list->update(geometry().marginsAdded(room));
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
    : ProfileWidget(parent)
{
    bind(std::move(params));
}

ProfileWidget::ProfileWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<ProfileModel>(this))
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
        std::nullopt, wrapWithModel(m_model->studentImageModel, [this] { update(); }), this);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);

    TextStyle nameStyle
        = theme.headlineSmall().override({ .color = theme.primaryText(), .fontSize = 26.0, .fontWeight = 700 });
    m_name = new ShrinkLabel(QString(), nameStyle, 19, 4, this);
    m_name->setObjectName(QStringLiteral("ProfileName"));
    layout->addWidget(m_name);

    m_registerAll = new FFButtonWidget(
        QStringLiteral("Register for ALL today's lessons"), buttonOptions(this, theme.primary(), 50, 18),
        [this] { return registerAll(); }, this);
    m_registerAll->setObjectName(QStringLiteral("RegisterAll"));
    layout->addWidget(m_registerAll, 0, Qt::AlignHCenter);

    for (const QString &line : { QStringLiteral("Or select the classes"), QStringLiteral("you are attending today") }) {
        QLabel *l = styledLabel(line, theme.bodyLarge().override({ .color = theme.primaryText() }), this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }

    layout->addWidget(buildSessionList(), 1);

    layout->addLayout(buildButtons());

    connect(&FFAppState::instance(), &FFAppState::changed, this, [this] { refresh(); });
    refresh();
}

ProfileWidget::~ProfileWidget() = default;

void ProfileWidget::bind(const QVariantMap &params, const QVariantMap &extra)
{
    bind(readParams(params), ProfileHandOver::from(extra));
}

void ProfileWidget::bind(ProfileParams params, std::optional<ProfileHandOver> handOver)
{
    if (std::exchange(m_bound, true))
        return;
    m_image->setImageUrl(params.studentImage);
    m_name->setShrinkText(params.studentFullName.value_or(QString()));
    m_model->setParams(std::move(params));
    if (handOver) {
        *handOver->taken = true;
        takeOpening(handOver->listed, handOver->answer, handOver->abandoned);
        return;
    }
    // The opening steps run once, after the page is built (or at once with an
    // answer handed over).
    QTimer::singleShot(0, this, [this] { startOpening(); });
}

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
    auto *tilesHolder = new SessionColumn(scroll);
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

void ProfileWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // What a job handed over before the page was shown left for now: the
    // window's painting held for its answer, and the sheet made ahead.
    if (std::exchange(m_holdOnShow, false))
        m_answerHold = std::make_unique<PaintHold>(window(), kAnswerWait);
    if (std::exchange(m_sheetOnShow, false))
        m_model->prepareSuccessSheet(this, m_model->selectedSessionIds);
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
    // New tiles and the spinner's going are made while the list is hidden,
    // then the list is shown once: every widget shown or hidden on its own
    // under the pointer is a synthetic enter and leave (on X11 a round trip to
    // the display server for the pointer's place), and every tile added to a
    // list on screen would be shown by a call of its own, later.
    const bool rebuild = m_tilesGeneration != m_sessionsGeneration;
    const bool spinning = m->todaySessions.isEmpty();
    if (m_listArea->isVisible() && (rebuild || m_spinner->isVisibleTo(m_listArea) != spinning))
        m_listArea->hide();
    m_spinner->setVisible(spinning);
    if (rebuild)
        rebuildTiles();
    m_listArea->setVisible(m->hasSessions);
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

void ProfileWidget::takeOpening(QFuture<CheckInListed> listed, QFuture<CheckInOpened> answer, CheckInAbandoned abandoned)
{
    m_model->adoptAbandoned(std::move(abandoned));
    if (m_openingStarted)
        return;
    m_handedOver = HandedOver { std::move(listed), std::move(answer) };
    // A page not in its window yet (made for this navigation) holds it once it is shown there.
    if (window() != this)
        m_answerHold = std::make_unique<PaintHold>(window(), kAnswerWait);
    else
        m_holdOnShow = true;
    startOpening();
}

void ProfileWidget::startOpening()
{
    if (std::exchange(m_openingStarted, true))
        return;
    fireAndForget(open(), QStringLiteral("Profile opening"));
}

// The sessions read while the write runs: the tiles, and the sheet of the
// check-in without a tap made ahead (shown only once the write has gone through).
void ProfileWidget::showListed(const CheckInListed &listed)
{
    m_listedShown = true;
    showSessions(listed.sessions);
    if (listed.automaticSessionId && !listed.sessions.isEmpty()) {
        m_model->selectedSessionIds = { *listed.automaticSessionId };
        refresh();
        // Over the window the page is shown in, once it is on top there.
        if (isVisible())
            m_model->prepareSuccessSheet(this, m_model->selectedSessionIds);
        else
            m_sheetOnShow = true;
    }
}

void ProfileWidget::showSessions(const QList<QryProfileRow> &rows)
{
    ProfileModel *m = m_model.get();
    m->openRows = rows;
    m->todaySessions = rows;
    m->hasSessions = !rows.isEmpty();
    ++m_sessionsGeneration;
    refresh();
}

QCoro::Task<void> ProfileWidget::open()
{
    QPointer<ProfileWidget> self(this);
    const std::optional<HandedOver> handedOver = std::exchange(m_handedOver, std::nullopt);
    if (handedOver) {
        const QFuture<void> read(handedOver->listed);
        co_await read;
        if (self && handedOver->listed.resultCount() > 0)
            self->showListed(handedOver->listed.resultAt(0));
        if (self && !routerForOpenPage(self)) {
            // Taken as the page is bound, inside the navigation that opens
            // it: what the answer brings waits for the page to be on top.
            QCoro::Task<void> turn = delay(0);
            co_await turn;
        }
    }
    QCoro::Task<CheckInOpened> asked
        = handedOver ? ProfileModel::openingAnswer(handedOver->answer) : m_model->openCheckIn();
    std::optional<CheckInOpened> opened = co_await asked;
    if (self) {
        // What follows the answer is shown before the loop turns again (a
        // sheet, an alert, the tiles): the window is painted once, with it.
        m_holdOnShow = m_sheetOnShow = false;
        QMetaObject::invokeMethod(this, [this] { m_answerHold.reset(); }, Qt::QueuedConnection);
    }
    if (!self || !routerForOpenPage(self)) {
        // A page closed meanwhile shows nothing, even before it is deleted;
        // a check-in written while it went still goes up.
        ProfileModel::requestSyncIfWritten(*opened);
        co_return;
    }
    if (!opened->sessions) {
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
    ProfileModel *m = m_model.get();
    if (!m_listedShown)
        showSessions(*opened->sessions);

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
    } else if (opened->automatic && opened->automaticSessionId) {
        // The one eligible session, already written (or refused) by the job.
        m->selectedSessionIds = { *opened->automaticSessionId };
        refresh();
        QCoro::Task<bool> submitted = m->submitted(this, *opened->automaticSessionId, *opened->automatic);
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
