/*
 * Builds and runs the kiosk's modal alert. The constructor lays a themed card with a title, the
 * text and an "Ok" button, centres it over the whole window and shows it, so creating the alert is
 * enough to put it on screen. open refuses a context that mayOpenFor rejects and otherwise hangs
 * the alert on the context's window. untilClosed waits for overlayClosed, and show chains open and
 * untilClosed. A tap beside a barrier-dismissible card, Escape, Return, Enter and "Ok" all end in
 * dismiss.
 */
#include "ui/pages/checkin/kiosk_alert.h"

#include "core/async.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

KioskAlert::KioskAlert(QWidget *window, const QString &title, const QString &text, bool barrierDismissible)
    : TesselOverlay(window)
    , m_barrierDismissible(barrierDismissible)
{
    setObjectName(QStringLiteral("KioskAlert"));
    // The alert deletes itself once closed, so callers hold it only through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setCover(Cover::studentTap);
    const TesselTheme &theme = TesselTheme::of(window);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("KioskAlertCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#KioskAlertCard { background: %1; border-radius: 12px; }")
                              .arg(theme.secondaryBackground().name()));
    // The card is the window's width less 48, held between 200 and 560: a 400-wide window gives
    // 352, an 800-wide one 560 and a 220-wide one 200.
    m_card->setFixedWidth(qBound(200, window->width() - 48, 560));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(24, 24, 24, 16);
    card->setSpacing(16);
    m_title = new MessageLabel(title, m_card);
    m_title->setObjectName(QStringLiteral("KioskAlertTitle"));
    m_title->setStyleSheet(theme.headlineSmall().override({ .color = theme.primaryText() }).styleSheet());
    m_text = new MessageLabel(text, m_card);
    m_text->setObjectName(QStringLiteral("KioskAlertText"));
    m_text->setStyleSheet(theme.bodyMedium().override({ .color = theme.primaryText() }).styleSheet());
    m_ok = new QPushButton(QStringLiteral("Ok"), m_card);
    m_ok->setObjectName(QStringLiteral("KioskAlertOk"));
    m_ok->setFlat(true);
    m_ok->setCursor(Qt::PointingHandCursor);
    m_ok->setStyleSheet(theme.titleSmall().override({ .color = theme.primary() }).styleSheet());
    connect(m_ok, &QPushButton::clicked, this, &KioskAlert::dismiss);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_ok);
    card->addWidget(m_title);
    card->addWidget(m_text);
    card->addLayout(actions);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(m_card);
    centre->addStretch();
    outer->addStretch();
    outer->addLayout(centre);
    outer->addStretch();

    // Qualified because the class's static show, which has other parameters, hides QWidget::show
    // by name.
    QWidget::show();
}

QCoro::Task<void> KioskAlert::show(QWidget *context, QString title, QString text, bool barrierDismissible)
{
    QPointer<KioskAlert> alert = open(context, title, text, barrierDismissible);
    // open gives null when it refuses the context, and untilClosed then completes at once.
    co_await untilClosed(alert);
}

KioskAlert *KioskAlert::open(QWidget *context, const QString &title, const QString &text, bool barrierDismissible)
{
    if (!mayOpenFor(context))
        return nullptr;
    // Parented to the top-level window rather than to the context, so the overlay covers the whole
    // window.
    return new KioskAlert(context->window(), title, text, barrierDismissible);
}

QCoro::Task<void> KioskAlert::untilClosed(QPointer<KioskAlert> alert)
{
    // isClosed is checked first, so an alert that closed before this call never waits for a signal
    // that has already fired.
    if (alert && !alert->isClosed())
        co_await untilSignalOrGone(alert.data(), &KioskAlert::overlayClosed);
}

QString KioskAlert::title() const
{
    return m_title->text();
}

QString KioskAlert::text() const
{
    return m_text->text();
}

void KioskAlert::pressed(QMouseEvent *event)
{
    // A tap beside the card closes only an alert that allows it.
    if (m_barrierDismissible && !m_card->geometry().contains(event->position().toPoint()))
        dismiss();
}

void KioskAlert::keyPressed(QKeyEvent *event)
{
    // Return and the keypad's Enter are distinct keys, and both close the alert.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        dismiss();
}

void KioskAlert::showEvent(QShowEvent *event)
{
    TesselOverlay::showEvent(event);
    // The base class shows first, then "Ok" takes the focus, so Return reaches the alert rather
    // than the page under it.
    m_ok->setFocus(Qt::OtherFocusReason);
}

QList<KioskAlert *> openKioskAlerts(const QWidget *context)
{
    return openOverlays<KioskAlert>(context);
}
