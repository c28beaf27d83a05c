#include "ui/tessel/tessel_overlay.h"

#include "ui/tessel/nav/ff_router.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
const QColor kBarrier(0, 0, 0, 0x8A);

// The part of `host` its window shows: a page taller than its window scrolls
// in the router's host, and an overlay over all of it would put its card
// where nobody can see it.
QRect shownPart(const QWidget *host)
{
    QRect shown = host->rect();
    QPoint origin; // of the widget's parent, in the host's coordinates
    for (const QWidget *w = host; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        origin -= w->pos();
        shown &= QRect(origin, w->parentWidget()->size());
    }
    return shown.isEmpty() ? host->rect() : shown;
}
}

void paintBarrier(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, kBarrier);
}

bool TesselOverlay::mayOpenFor(const QWidget *context)
{
    if (!context)
        return false;
    const QWidget *page = FFRouter::pageOf(context);
    if (!page)
        return true;
    const FFRouter *router = FFRouter::of(page);
    return router && router->currentPage() == page;
}

TesselOverlay::TesselOverlay(QWidget *host)
    : QDialog(host)
{
    // A part of the window, not a window of its own: a kiosk runs without a
    // window manager, which would keep nothing above anything.
    if (host) {
        setWindowFlags(Qt::Widget);
        // The host and what holds it: a scroll or a resize changes what is shown of it.
        for (QWidget *w = host; w; w = w->isWindow() ? nullptr : w->parentWidget())
            w->installEventFilter(this);
        setGeometry(shownPart(host));
    }
    setFocusPolicy(Qt::StrongFocus);
}

bool TesselOverlay::giveWayToNewerScan()
{
    if (m_cover != Cover::studentTap || m_closed)
        return false;
    done(QDialog::Accepted);
    return true;
}

void TesselOverlay::done(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    QDialog::done(result);
    emit overlayClosed();
}

QList<TesselOverlay *> TesselOverlay::overWindow(const QWidget *context)
{
    QList<TesselOverlay *> out;
    const QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return out;
    for (TesselOverlay *o : window->findChildren<TesselOverlay *>(Qt::FindDirectChildrenOnly))
        if (o->isVisible())
            out.append(o);
    return out;
}

void TesselOverlay::followHost()
{
    if (QWidget *host = parentWidget())
        setGeometry(shownPart(host));
}

void TesselOverlay::pressed(QMouseEvent *)
{
}

void TesselOverlay::keyPressed(QKeyEvent *)
{
}

void TesselOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBarrier(p, rect());
}

void TesselOverlay::mousePressEvent(QMouseEvent *event)
{
    // No tap reaches the page below.
    event->accept();
    pressed(event);
}

void TesselOverlay::keyPressEvent(QKeyEvent *event)
{
    // Nothing reaches the page below: Esc there would be the back gesture.
    event->accept();
    keyPressed(event);
}

void TesselOverlay::showEvent(QShowEvent *event)
{
    // Not QDialog's: it would place the overlay as a window beside its host.
    QWidget::showEvent(event);
    m_closed = false;
    // Its buttons keep their plain look and take Enter only where the overlay says.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (!b->isDefault())
            b->setAutoDefault(false);
    followHost();
    raise();
    // Keys typed meanwhile (a scanner, Enter) end here, not in the page below.
    setFocus(Qt::PopupFocusReason);
}

bool TesselOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::Move) && parentWidget() && watched->isWidgetType()
        && (watched == parentWidget() || static_cast<QWidget *>(watched)->isAncestorOf(parentWidget())))
        followHost();
    return QDialog::eventFilter(watched, event);
}

bool TesselOverlay::focusNextPrevChild(bool next)
{
    // Tab goes round the overlay's own controls, never to the page below.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
