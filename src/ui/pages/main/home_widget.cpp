/*
 * Builds the home page from top to bottom: version notice, icon bar, a body with the school name
 * and id, the logo box, the caption and three ways on, and the footer. refresh copies the current
 * school from FFAppState and shows the notice when the model finds a newer version; it runs at
 * construction, on every app state change, and after the first-show opening has read the version.
 * The two check-in buttons read today's locations before they route, and pass on whether there are
 * lessons.
 */
#include "ui/pages/main/home_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/param_forms.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/first_show_opening.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/main/shimmer_overlay.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

HomeWidget::HomeWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<HomeModel>(this))
{
    setObjectName(QStringLiteral("Home"));
    const FFAppState &state = FFAppState::instance();

    // No margins or spacing, so the notice and bars reach the page's edges.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The version notice.
    column->addWidget(buildVersionNotice());

    // 2. The top bar: add-person and settings only.
    IconBarOptions bar;
    bar.addNewPersonClientId = state.clientId();
    bar.showSettings = true;
    bar.showBack = false;
    column->addWidget(makeIconBar(bar, wrapWithModel(m_model->iconBarModel), this));

    // The school, logo and buttons go into this body, with its own margins and spacing.
    QVBoxLayout *body = scrollingBody(this, column);
    body->setContentsMargins(20, 10, 20, 10);
    body->setSpacing(12);

    // 3. The current school.
    body->addWidget(buildSchool(), 0, Qt::AlignHCenter);
    // 4. The logo box with its change badge.
    body->addWidget(buildLogoBox(), 0, Qt::AlignHCenter);
    // 5. and 6.: the caption and the three buttons, below the logo box.
    addWaysOn(body);
    body->addStretch(1);

    // 7. The footer: a double tap opens the PIN lock.
    column->addWidget(openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)), 0,
        Qt::AlignHCenter);

    connect(&FFAppState::instance(), &FFAppState::changed, this, &HomeWidget::refresh);
    // readAppVersion runs on the first show; only after it does refresh see the read version, and
    // openingFinished goes out after that refresh.
    m_opening = new FirstShowOpening(
        this, QStringLiteral("Home opening"), [this] { return m_model->readAppVersion(); },
        [this] {
            refresh();
            emit openingFinished();
        });
    // Fills the school labels now, before the version has been read.
    refresh();
}

HomeWidget::~HomeWidget() = default;

bool HomeWidget::openingDone() const
{
    // m_opening is set in the constructor, so this never reads null.
    return m_opening->isDone();
}

// 1. The version notice, shimmering while it shows.
QWidget *HomeWidget::buildVersionNotice()
{
    const TesselTheme &theme = TesselTheme::of(this);
    m_notice = new QFrame(this);
    m_notice->setObjectName(QStringLiteral("HomeVersionNotice"));
    m_notice->setFixedHeight(75);
    m_notice->setAutoFillBackground(true);
    // Styled by object name, so the background colour applies to the frame and not to its labels.
    m_notice->setStyleSheet(QStringLiteral("#HomeVersionNotice { background: %1; }").arg(theme.accent1().name()));
    castShadow(m_notice, 4);
    auto *noticeColumn = new QVBoxLayout(m_notice);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addStretch(1);
    auto *newIcon = new QLabel(m_notice);
    newIcon->setPixmap(TesselIcon::solid(0xF0A1, 24).pixmap(QColor(0xFFFCDC0C), devicePixelRatioF()));
    noticeRow->addWidget(newIcon);
    auto *noticeTitle = new QLabel(QStringLiteral("New Version Available"), m_notice);
    noticeTitle->setFont(theme.titleMedium().font());
    noticeRow->addWidget(noticeTitle);
    noticeRow->addStretch(1);
    noticeColumn->addLayout(noticeRow);
    auto *noticeText = new QLabel(QStringLiteral("Please update"), m_notice);
    noticeText->setAlignment(Qt::AlignCenter);
    noticeText->setFont(theme.bodyMedium().font());
    noticeColumn->addWidget(noticeText);
    // The overlay is a child of the notice frame; refresh plays it.
    m_noticeShimmer = new ShimmerOverlay(m_notice);
    return m_notice;
}

// 3. The current school's name and id.
QWidget *HomeWidget::buildSchool()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *schoolBox = new QWidget(this);
    auto *school = new QVBoxLayout(schoolBox);
    school->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(schoolBox);
    m_name->setObjectName(QStringLiteral("HomeSchoolName"));
    TextStyle nameStyle = theme.titleLarge();
    nameStyle.fontSize = 20;
    nameStyle.fontWeight = 700;
    m_name->setFont(nameStyle.font());
    school->addWidget(m_name);
    m_id = new QLabel(schoolBox);
    m_id->setObjectName(QStringLiteral("HomeSchoolId"));
    m_id->setAlignment(Qt::AlignRight);
    school->addWidget(m_id);
    return schoolBox;
}

// 4. The logo box with its change badge; a tap opens the school chooser.
QWidget *HomeWidget::buildLogoBox()
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPointer<HomeWidget> self(this);
    auto *logoBox = new TesselTapFrame(this);
    logoBox->setObjectName(QStringLiteral("HomeLogoBox"));
    logoBox->setFixedSize(130, 130);
    logoBox->setStyleSheet(
        QStringLiteral("#HomeLogoBox { border: 2px solid %1; border-radius: 8px; }").arg(theme.primary().name()));
    auto *logoLayout = new QVBoxLayout(logoBox);
    // The logo lies inside the 2-pixel frame; it shrinks to the room left there.
    logoLayout->setContentsMargins(2, 2, 2, 2);
    auto *logo = new CompanyLogoWidget(wrapWithModel(m_model->companyLogoModel), logoBox);
    // The logo and the badge let mouse events through, so a tap anywhere in the box reaches the
    // frame's onTap.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    logoLayout->addWidget(logo, 0, Qt::AlignCenter);
    auto *badge = new QLabel(logoBox);
    badge->setObjectName(QStringLiteral("HomeLogoChange"));
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 13px;").arg(theme.primary().name()));
    badge->setPixmap(TesselIcon::solid(0xF021, 14).pixmap(QColor(Qt::white), devicePixelRatioF()));
    // Placed by hand, not by the layout: 130 - 28 = 102, and 102 + 26 = 128, leaving 2 pixels to
    // each outer edge, the frame's border width.
    badge->move(130 - 28, 130 - 28);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Raised so the badge is drawn above the logo, which the layout places.
    badge->raise();
    // If the page is gone or has no router, the tap does nothing.
    logoBox->onTap = [self] {
        if (FFRouter *r = self ? FFRouter::of(self) : nullptr)
            r->push(QStringLiteral("SchoolSelect"));
    };
    return logoBox;
}

// 5. and 6. The caption and the three ways on.
void HomeWidget::addWaysOn(QVBoxLayout *body)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPointer<HomeWidget> self(this);
    auto *caption = new QLabel(QStringLiteral("Choose Method of Registration"), this);
    caption->setObjectName(QStringLiteral("HomeCaption"));
    caption->setFont(theme.titleMedium().font());
    body->addWidget(caption, 0, Qt::AlignHCenter);

    FFButtonOptions big;
    big.width = 400;
    big.height = 75;
    big.color = theme.primary();
    big.textStyle = theme.titleLarge();
    big.textStyle.fontSize = 24;
    big.textStyle.color = QColor(Qt::white);
    big.borderRadius = FFBorderRadius::circular(8);
    // Captures big, body and this by reference; it is used only inside this method.
    const auto addButton = [&](const QString &text, char32_t glyph, const QString &name, FFAsyncAction action) {
        auto *b
            = new FFButtonWidget(text, TesselIcon::solid(glyph, 28, QColor(Qt::white)), big, std::move(action), this);
        b->setObjectName(name);
        body->addWidget(b, 0, Qt::AlignHCenter);
    };
    addButton(
        QStringLiteral(" Self Check-in"), 0xF2C2, QStringLiteral("HomeSelfCheckIn"), [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openWithLessons(false, QStringLiteral("SelfCheckInModes"));
        });
    addButton(
        QStringLiteral("Display QR Code"), 0xF029, QStringLiteral("HomeDisplayQRCode"), [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openWithLessons(true, QStringLiteral("QRCodeLocation"));
        });
    // Unlike the other two, this button opens SessionSelect directly, with no locations read.
    addButton(QStringLiteral("  Admin Mode"), 0xF3C1, QStringLiteral("HomeAdminMode"), [self]() -> QCoro::Task<void> {
        // The administration side opens without the PIN.
        if (FFRouter *r = self ? FFRouter::of(self) : nullptr)
            r->push(QStringLiteral("SessionSelect"));
        co_return;
    });
}

void HomeWidget::refresh()
{
    const FFAppState &state = FFAppState::instance();
    // The labels follow FFAppState on every refresh; the id is shown as a plain number.
    m_name->setText(state.clientName());
    m_id->setText(QString::number(state.clientId()));
    const bool notice = m_model->showVersionNotice();
    m_notice->setVisible(notice);
    // m_noticeShown stays true, so hiding and showing the notice again does not replay the
    // shimmer.
    if (notice && !m_noticeShown) {
        // The shimmer plays once, when the notice first shows.
        m_noticeShown = true;
        m_noticeShimmer->playOnce();
    }
    update();
}

// route is taken by value because the coroutine holds it across the read.
QCoro::Task<void> HomeWidget::openWithLessons(bool forQrCode, QString route)
{
    QPointer<HomeWidget> self(this);
    auto read = m_model->readTodaysLocations(forQrCode);
    const std::optional<bool> hasLessons = co_await read;
    // The page may be gone when the read returns.
    if (!self)
        co_return;
    if (!hasLessons) {
        // The tap is answered: the lessons could not be read, not that there are none.
        showSnackBar(this, HomeModel::lessonsReadFailedText());
        co_return;
    }
    // hasLessons goes as a serialized Bool; withoutNulls drops any entry whose value is null. With
    // no router nothing opens, yet refresh still runs.
    if (FFRouter *r = FFRouter::of(this))
        r->push(
            route, withoutNulls({ { QStringLiteral("hasLessons"), serializeParam(*hasLessons, ParamType::Bool) } }));
    refresh();
}

// A press anywhere on the page takes focus from the focused child before the usual handling.
void HomeWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
