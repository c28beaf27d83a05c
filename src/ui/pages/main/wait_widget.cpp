/*
 * Builds the first-download page: a card holding the download size and advice, an icon under a
 * shimmer, the error line, and the Proceed and Log Me Out buttons. The opening reads run once
 * through FirstShowOpening, then the texts are refreshed and openingFinished is emitted. refresh
 * draws everything from the model, so each step of proceed changes the model first and then calls
 * it. Proceed hides the buttons and shimmers the icon while the download runs. When no school
 * arrives, it brings the buttons back with a message. Otherwise the router makes Home ahead and
 * opens it one turn later.
 */
#include "ui/pages/main/wait_widget.h"

#include "core/async.h"
#include "ui/actions/log_out.h"
#include "ui/components/first_show_opening.h"
#include "ui/pages/main/shimmer_overlay.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QColor kGreen(0xFF04A24C);
const QColor kRed(0xFFE21C3D);

// Both buttons share this size, shape and white title; only the fill differs.
FFButtonOptions buttonOptions(const TesselTheme &theme, const QColor &fill)
{
    FFButtonOptions o;
    o.width = 150;
    o.height = 44;
    o.color = fill;
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    return o;
}
}

WaitWidget::WaitWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<WaitModel>(this))
{
    setObjectName(QStringLiteral("Wait"));
    const TesselTheme &theme = TesselTheme::of(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("WaitCard"));
    card->setMaximumWidth(720);
    card->setStyleSheet(QStringLiteral("#WaitCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(theme.secondaryBackground().name(), theme.alternate().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Welcome to Rostela"), card);
    title->setObjectName(QStringLiteral("WaitTitle"));
    title->setFont(theme.headlineSmall().font());
    column->addWidget(title);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    column->addLayout(buildSizeRow(card));

    TextStyle errorStyle = theme.bodyMedium();
    m_error = new MessageLabel(QString(), card);
    m_error->setObjectName(QStringLiteral("WaitError"));
    m_error->setFont(errorStyle.font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(TesselTheme::of(this).errorText().name()));
    column->addWidget(m_error);

    column->addWidget(buildButtons(card));

    m_pleaseWait = new QLabel(QStringLiteral("Please wait..."), card);
    m_pleaseWait->setObjectName(QStringLiteral("WaitPleaseWait"));
    m_pleaseWait->setAlignment(Qt::AlignCenter);
    m_pleaseWait->setFont(theme.titleMedium().font());
    column->addWidget(m_pleaseWait);

    // Centred by stretches, not by alignment: an aligned item gets its size
    // hint, not the height its wrapped texts need at that width.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The stretch factors 1, 100 and 1 give the card nearly all the width, up to its 720 maximum,
    // and keep it centred.
    centred->addWidget(card, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    m_opening = new FirstShowOpening(
        this, QStringLiteral("Wait opening"), [this] { return m_model->open(); },
        [this] {
            refresh();
            emit openingFinished();
        });
    // A first refresh shows the default size before the opening reads answer.
    refresh();
}

WaitWidget::~WaitWidget() = default;

bool WaitWidget::openingDone() const
{
    return m_opening->isDone();
}

// The download's size and advice beside the shimmering icon.
QHBoxLayout *WaitWidget::buildSizeRow(QWidget *card)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    m_text = new QLabel(card);
    m_text->setObjectName(QStringLiteral("WaitSizeText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_text->setFont(theme.bodyLarge().font());
    texts->addWidget(m_text);
    auto *hint = new QLabel(
        QStringLiteral("Downloading data over a mobile network might incur additional fees so we advise downloading "
                       "over Wi-Fi."),
        card);
    hint->setObjectName(QStringLiteral("WaitHint"));
    hint->setWordWrap(true);
    TextStyle small = theme.bodySmall();
    // A theme size of 10 becomes 12, while 14 stays 14.
    small.fontSize = qMax(12.0, small.fontSize);
    hint->setFont(small.font());
    texts->addWidget(hint);
    row->addLayout(texts, 1);

    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("WaitIcon"));
    icon->setFixedSize(100, 100);
    // A ground of its own in the card's colour: each frame of the shimmer
    // repaints the icon alone, not the card's rounded border and the page
    // beneath it as well.
    icon->setAutoFillBackground(true);
    QPalette ground = icon->palette();
    ground.setColor(QPalette::Window, theme.secondaryBackground());
    icon->setPalette(ground);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/Varn_icon_PANTONE_716.png"))
                        .scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_shimmer = new ShimmerOverlay(icon);
    row->addWidget(icon, 0, Qt::AlignTop);
    return row;
}

// "Proceed" and "Log Me Out".
QWidget *WaitWidget::buildButtons(QWidget *card)
{
    const TesselTheme &theme = TesselTheme::of(this);
    // The handlers capture a guarded pointer, so a press after the page is deleted does nothing.
    QPointer<WaitWidget> self(this);
    m_buttons = new QWidget(card);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    auto *proceed = new FFButtonWidget(
        QStringLiteral("Proceed"), buttonOptions(theme, kGreen),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->proceed();
        },
        m_buttons);
    proceed->setObjectName(QStringLiteral("WaitProceed"));
    buttons->addWidget(proceed);
    buttons->addSpacing(20);
    auto *logout = new FFButtonWidget(
        QStringLiteral("Log Me Out"), buttonOptions(theme, kRed),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await logOut(self);
        },
        m_buttons);
    logout->setObjectName(QStringLiteral("WaitLogOut"));
    buttons->addWidget(logout);
    buttons->addStretch(1);
    return m_buttons;
}

void WaitWidget::refresh()
{
    // The size text is escaped because the label renders rich text.
    m_text->setText(QStringLiteral("Before you can begin we need to download your school, lesson and student data. "
                                   "<b>(approx. %1)</b>")
                        .arg(m_model->downloadSizeText.toHtmlEscaped()));
    const QString error = m_model->errorText.value_or(QString());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // While started, the buttons give way to the Please wait line, so Proceed cannot be pressed a
    // second time.
    m_buttons->setVisible(!m_model->started);
    m_pleaseWait->setVisible(m_model->started);
    update();
}

QCoro::Task<void> WaitWidget::proceed()
{
    QPointer<WaitWidget> self(this);
    // The flag is set and the old error cleared before any wait, so refresh shows the waiting
    // state at once.
    m_model->started = true;
    m_model->errorText.reset();
    refresh();
    m_shimmer->repeat();

    // This starts as NoSchool, so a download that throws brings the buttons back with the
    // no-school message.
    WaitModel::ProceedResult result = WaitModel::ProceedResult::NoSchool;
    try {
        // alive lets the model stop after any wait once this page is deleted.
        auto downloaded = m_model->download([self] { return !self.isNull(); });
        result = co_await downloaded;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("The first download failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcUi) << "The first download failed";
    }
    // Gone means the page or the model went during the download, so nothing is left to update.
    if (!self || result == WaitModel::ProceedResult::Gone)
        co_return;
    if (result == WaitModel::ProceedResult::NoSchool) {
        // Home needs a school: stay here with the buttons back and say why.
        m_model->started = false;
        m_model->errorText = WaitTexts::kNoSchool;
        m_shimmer->stop();
        refresh();
        co_return;
    }
    // Home is made (built, polished, laid out) in a turn of the event loop of its own, and opens
    // in the next: neither holds the GUI thread as long as both together would.
    QPointer<FFRouter> router = FFRouter::of(this);
    // The router is guarded as well, because the zero delay below hands control back to the event
    // loop before it is used again.
    if (!router)
        co_return;
    // prepareSpare makes Home now; the zero delay ends this turn of the event loop before the
    // router goes there.
    router->prepareSpare(QStringLiteral("Home"));
    co_await delay(0);
    if (!router)
        co_return;
    // The page went during that turn, so the Home made ahead for it is dropped.
    if (!self) {
        router->dropSpare(QStringLiteral("Home"));
        co_return;
    }
    // Home arrives with a 300 ms right-to-left slide.
    TransitionInfo slide;
    slide.hasTransition = true;
    slide.transitionType = TransitionType::rightToLeft;
    slide.durationMs = 300;
    router->go(QStringLiteral("Home"), {}, slide.toExtra());
}
