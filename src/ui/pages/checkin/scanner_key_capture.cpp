#include "ui/pages/checkin/scanner_key_capture.h"

#include "ui/components/result_sheet.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/ui_logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <utility>

ScannerKeyCapture::ScannerKeyCapture(FFRouter *router)
    : QObject(router)
    , m_router(router)
{
    setObjectName(QStringLiteral("ScannerKeyCapture"));
    connect(router, &FFRouter::locationChanged, this, &ScannerKeyCapture::routeChanged);
}

void ScannerKeyCapture::attach(BarcodeScanWidget *page)
{
    FFRouter *router = page ? FFRouter::of(page) : nullptr;
    if (!router || !router->isAncestorOf(page))
        return;
    ScannerKeyCapture *capture = of(router);
    if (!capture)
        capture = new ScannerKeyCapture(router);
    connect(page, &BarcodeScanWidget::readyForScan, capture, &ScannerKeyCapture::schedulePump, Qt::UniqueConnection);
    capture->routeChanged();
}

BarcodeScanWidget *ScannerKeyCapture::follow(BarcodeScanWidget *page)
{
    connect(page, &BarcodeScanWidget::shown, page, [page] { attach(page); });
    return page;
}

ScannerKeyCapture *ScannerKeyCapture::of(const FFRouter *router)
{
    return router ? router->findChild<ScannerKeyCapture *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ScannerKeyCapture::routeChanged()
{
    QWidget *page = m_router ? m_router->currentPage() : nullptr;
    const auto *profile = qobject_cast<const ProfileWidget *>(page);
    setActive(qobject_cast<const BarcodeScanWidget *>(page)
        || (profile && profile->model()->params().previousPage == QStringLiteral("BarcodeScan")));
}

void ScannerKeyCapture::setActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        if (active) {
            QCoreApplication::instance()->installEventFilter(this);
        } else {
            QCoreApplication::instance()->removeEventFilter(this);
            // The kiosk will not come back to the scan page: the codes have no page to go to.
            if (holdsKeys())
                qCDebug(lcUi).noquote() << QStringLiteral("Scanner: the kiosk left the scan page; %1 scan(s) dropped")
                                               .arg(m_codes.size() + (m_started.isEmpty() ? 0 : 1));
            m_codes.clear();
            m_started.clear();
        }
    }
    if (m_active)
        schedulePump();
}

bool ScannerKeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    // Keys reach the window first and then its widget: only the widget counts.
    if (!m_active || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        return takeKey(widget, static_cast<QKeyEvent *>(event));
    case QEvent::Show:
    case QEvent::Hide:
        // A sheet, an alert or the lock came or went over the window.
        if (m_router && widget->parentWidget() == m_router->window())
            schedulePump();
        return false;
    default:
        return false;
    }
}

bool ScannerKeyCapture::takeKey(QWidget *receiver, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = key->text();
    const bool printable
        = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
    if ((!enter && !printable) || !concernsRoad(receiver))
        return false;

    if (!holdsKeys()) {
        auto *page = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
        if (page && page->canTakeScan()) {
            QLineEdit *field = page->codeField();
            // Straight on as typed; a bare Enter away from the field is no code.
            if (receiver == field || enter)
                return false;
            // A code begun while the field had no focus goes into it, in place of the old text.
            page->prepareForNextCode();
            const std::unique_ptr<QEvent> copy(key->clone());
            QCoreApplication::sendEvent(field, copy.get());
            return true;
        }
    }

    if (!enter)
        m_started += text;
    else if (!m_started.isEmpty()) // a scanner's doubled Enter ends no second code
        m_codes.append(std::exchange(m_started, QString()));
    schedulePump();
    return true;
}

bool ScannerKeyCapture::concernsRoad(const QWidget *receiver) const
{
    const QWidget *window = m_router ? m_router->window() : nullptr;
    if (!window || receiver->window() != window)
        return false;
    for (const QWidget *w = receiver; w; w = w->parentWidget()) {
        if (w == m_router || qobject_cast<const ResultSheet *>(w) || qobject_cast<const KioskAlert *>(w))
            return true;
        if (w == window)
            return w == receiver; // nothing has the focus
    }
    return false;
}

void ScannerKeyCapture::schedulePump()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    // Never inside the handler that made the page free: it may still be running.
    QMetaObject::invokeMethod(this, &ScannerKeyCapture::pump, Qt::QueuedConnection);
}

void ScannerKeyCapture::pump()
{
    m_pumpQueued = false;
    auto *page = m_active && m_router ? qobject_cast<BarcodeScanWidget *>(m_router->currentPage()) : nullptr;
    if (!page)
        return; // on "Profile": the codes wait for the way back
    if (!page->canTakeScan()) {
        if (!m_codes.isEmpty())
            page->giveWayToNextCode();
        return;
    }
    if (!m_codes.isEmpty())
        page->takeScan(m_codes.takeFirst());
    else if (!m_started.isEmpty())
        page->beginCode(std::exchange(m_started, QString()));
    else if (!page->codeField()->hasFocus())
        page->prepareForNextCode();
}
