/*
 * Builds the common layout of the registration-result pages and schedules their automatic return.
 * Subclasses call build from their constructor once their model exists. build lays out the content
 * in a scroll area with the footer below it, then queues a zero-delay timer that calls
 * afterFirstFrame and starts timedReturn. timedReturn waits the process-wide delay, then pushes
 * the mode chooser only if a router is still found for this page, and records the push in
 * m_returned.
 */
#include "ui/pages/kiosk/registration_result/registration_result_page.h"

#include "core/async.h"
#include "ui/components/page_common.h"
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by every result page and read when timedReturn starts waiting, so
// setRegistrationReturnDelayMs changes the wait of every later timer.
int s_returnDelayMs = 4000;

// Both faces are 150 px icon buttons with a radius of half that, which makes them round, and
// pressing one only writes a debug line with its object name.
TesselIconButton *face(const TesselIcon &icon, const QColor &colour, const QString &name, QWidget *parent)
{
    TesselIcon coloured = icon;
    coloured.size = 120;
    coloured.color = colour;
    TesselIconButton::Style style;
    style.buttonSize = 150;
    style.borderRadius = 75;
    auto *b = new TesselIconButton(
        coloured,
        [name]() -> QCoro::Task<void> {
            qCDebug(lcUi).noquote() << QStringLiteral("%1 pressed").arg(name);
            co_return;
        },
        style, parent);
    b->setObjectName(name);
    return b;
}
}

int registrationReturnDelayMs()
{
    return s_returnDelayMs;
}

void setRegistrationReturnDelayMs(int ms)
{
    s_returnDelayMs = ms;
}

RegistrationResultPage::RegistrationResultPage(const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message)
{
    paintPageBackground(this);
    dropFocusOnTap(this);
}

RegistrationResultPage::~RegistrationResultPage() = default;

void RegistrationResultPage::build(const TesselIcon &upper, const TesselIcon &lower, const QColor &colour,
                                   QWidget *extra, AlertInstructorModel *alertModel, QWidget *footer)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 16);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // No parent yet, because setWidget on the scroll area takes ownership at the end of build.
    m_content = new QWidget;
    paintPageBackground(m_content);
    auto *column = new QVBoxLayout(m_content);
    // Close enough that the whole result fits a 1280x800 screen without scrolling.
    column->setSpacing(8);
    column->addStretch(1);

    auto *logo = new QLabel(m_content);
    logo->setObjectName(QStringLiteral("RegistrationLogo"));
    // The fixed 100 square matches the size given to roundedCover below.
    logo->setFixedSize(100, 100);
    logo->setPixmap(roundedCover(QPixmap(QStringLiteral(":/images/Varn_icon_PANTONE_716.png")), 100, 0));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    QLabel *text = styledLabel(m_message, ubuntuStyle(24, 600, theme.primaryText()), m_content);
    text->setObjectName(QStringLiteral("RegistrationMessage"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);

    column->addWidget(face(upper, colour, QStringLiteral("RegistrationFace"), m_content), 0, Qt::AlignHCenter);
    column->addWidget(face(lower, colour, QStringLiteral("RegistrationMark"), m_content), 0, Qt::AlignHCenter);
    // extra is reparented to the content widget, so it lives and dies with the page.
    if (extra) {
        extra->setParent(m_content);
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    column->addWidget(new AlertInstructorWidget(alertModel, m_content), 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(m_content);
    outer->addWidget(scroll, 1);
    // The footer is outside the scroll area, so it stays at the bottom while the content scrolls.
    outer->addWidget(footer);

    // The zero-delay timer lets the constructor finish and the page show before the subclass hook
    // and the timer start, and because the timer is tied to this it does not fire after the page
    // is destroyed.
    QTimer::singleShot(0, this, [this] {
        afterFirstFrame();
        fireAndForget(timedReturn(), objectName());
    });
}

QCoro::Task<void> RegistrationResultPage::timedReturn()
{
    QPointer<RegistrationResultPage> self(this);
    // The delay is given in seconds, so 4000 ms becomes 4.0.
    co_await delay(registrationReturnDelayMs() / 1000.0);
    // Left by the back gesture meanwhile: nothing opens over the next screen.
    FFRouter *router = routerForOpenPage(self);
    if (!router)
        co_return;
    // m_returned is set before the push, so returned() already reads true while the router changes
    // pages.
    self->m_returned = true;
    router->push(QStringLiteral("SelfCheckInModes"));
}
