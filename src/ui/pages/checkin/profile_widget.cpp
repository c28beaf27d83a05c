#include "ui/pages/checkin/profile_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/loading_spinner_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/paint_hold.h"
#include "ui/components/shrink_label.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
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
        [this] { return submitAndFollow(true); }, this);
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
    connect(m_model.get(), &ProfileModel::changed, this, [this] { refresh(); });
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
        QStringLiteral("Register"), registerOptions, [this] { return submitAndFollow(false); }, this);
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

void ProfileWidget::madeAhead()
{
    // The success sheet and the tiles of a day's usual sessions are made now
    // too: a check-in only gives them their texts.
    m_model->prepareSheetAhead(this);
    while (m_tilesAhead.size() + m_tiles.size() < kTilesAhead)
        m_tilesAhead.append(newTile());
    polishAhead(m_listArea);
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
    const bool rebuild = m_tilesGeneration != m->sessionsGeneration();
    const bool spinning = m->todaySessions.isEmpty();
    if (m_listArea->isVisible() && (rebuild || m_spinner->isVisibleTo(m_listArea) != spinning))
        m_listArea->hide();
    m_spinner->setVisible(spinning);
    if (rebuild)
        rebuildTiles();
    m_listArea->setVisible(m->hasSessions);
    for (SessionTile *t : m_tiles) {
        const QryProfileRow &r = t->row();
        t->setColour(getColorV2(t->sessionId(), m->selectedSessionIds, sessionRowInt(r, "IsFull"),
            sessionRowInt(r, "IsRegistered"), sessionRowInt(r, "BookingCondition")));
    }
    m_register->setEnabled(!m->selectedSessionIds.isEmpty());
}

void ProfileWidget::rebuildTiles()
{
    m_tilesGeneration = m_model->sessionsGeneration();
    for (SessionTile *t : std::exchange(m_tiles, {}))
        t->deleteLater();
    for (const QryProfileRow &row : m_model->todaySessions) {
        SessionTile *tile = m_tilesAhead.isEmpty() ? newTile() : m_tilesAhead.takeFirst();
        tile->setRow(row);
        tile->show();
        m_tiles.append(tile);
    }
}

// A tile in the list, after those there are; hidden until it has its session.
SessionTile *ProfileWidget::newTile()
{
    auto *tile = new SessionTile(m_listLayout->parentWidget());
    tile->hide();
    connect(tile, &QAbstractButton::clicked, this,
        [this, tile] { fireAndForget(tileTapped(tile->sessionId()), QStringLiteral("session tile")); });
    m_listLayout->insertWidget(m_listLayout->count() - 1, tile, 0, Qt::AlignHCenter);
    return tile;
}

QCoro::Task<void> ProfileWidget::tileTapped(qint64 sessionId)
{
    QPointer<ProfileWidget> self(this);
    const QryProfileRow *row = nullptr;
    for (const QryProfileRow &r : m_model->todaySessions)
        if (sessionRowInt(r, "SessionId") == sessionId)
            row = &r;
    if (!row)
        co_return;
    if (sessionRowInt(*row, "IsFull") == 1) {
        QCoro::Task<void> shown = KioskAlert::show(this, QStringLiteral("Lesson is Full"),
            QStringLiteral("Sorry, the lesson capacity has been reached. Please see your instructor for assistance."));
        co_await shown;
        co_return;
    }
    if (sessionRowInt(*row, "IsRegistered") == 0 && sessionRowInt(*row, "BookingCondition") != 1) {
        QCoro::Task<void> shown = KioskAlert::show(this, QStringLiteral("Booking Required"),
            QStringLiteral("You need to book this lesson before marking attendance."));
        co_await shown;
        co_return;
    }
    updateSelectedSessionsToRegister(sessionId, m_model->selectedSessionIds);
    refresh();
}

void ProfileWidget::takeOpening(
    QFuture<CheckInListed> listed, QFuture<CheckInOpened> answer, CheckInAbandoned abandoned)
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
    m_model->showOpenRows(listed.sessions, listed.automaticSessionId);
    if (listed.automaticSessionId && !listed.sessions.isEmpty()) {
        // Over the window the page is shown in, once it is on top there.
        if (isVisible())
            m_model->prepareSuccessSheet(this, m_model->selectedSessionIds);
        else
            m_sheetOnShow = true;
    }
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
    CheckInOpened opened = co_await asked;
    if (self) {
        // What follows the answer is shown before the loop turns again (a
        // sheet, an alert, the tiles): the window is painted once, with it.
        m_holdOnShow = m_sheetOnShow = false;
        QMetaObject::invokeMethod(this, [this] { m_answerHold.reset(); }, Qt::QueuedConnection);
    }
    QCoro::Task<ProfileModel::OpeningEnd> followed
        = ProfileModel::followOpening(self ? self->m_model.get() : nullptr, self.data(), std::move(opened));
    const ProfileModel::OpeningEnd end = co_await followed;
    if (!self || end == ProfileModel::OpeningEnd::pageGone)
        co_return;
    m_openingDone = true;
    emit openingFinished();
    if (end == ProfileModel::OpeningEnd::followed)
        emit waitingForTap();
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

QCoro::Task<void> ProfileWidget::submitAndFollow(bool all)
{
    QPointer<ProfileWidget> self(this);
    QCoro::Task<bool> follow = all ? m_model->registerAll(this) : m_model->registerSelected(this);
    const bool ran = co_await follow;
    // The model's `changed` has redrawn the page.
    if (self && ran)
        emit self->waitingForTap();
}
