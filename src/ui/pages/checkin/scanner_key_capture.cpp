#include "ui/pages/checkin/scanner_key_capture.h"

#include "core/clock.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_overlay.h"
#include "ui/ui_logging.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

ScannerKeyCapture::ScannerKeyCapture(FFRouter *router)
    : QObject(router)
    , m_router(router)
{
    setObjectName(QStringLiteral("ScannerKeyCapture"));
    m_offRoadQuiet.setSingleShot(true);
    m_offRoadQuiet.setInterval(ScanPace::kQuietMs);
    connect(&m_offRoadQuiet, &QTimer::timeout, this, &ScannerKeyCapture::endOffRoadRun);
    connect(router, &FFRouter::locationChanged, this, &ScannerKeyCapture::routeChanged);
    // The keys of every page of the router, on the road or off it.
    QCoreApplication::instance()->installEventFilter(this);
}

void ScannerKeyCapture::watch(FFRouter *router)
{
    if (router && !of(router))
        new ScannerKeyCapture(router);
}

void ScannerKeyCapture::attach(BarcodeScanWidget *page)
{
    FFRouter *router = page ? FFRouter::of(page) : nullptr;
    if (!router || !router->isAncestorOf(page))
        return;
    watch(router);
    ScannerKeyCapture *capture = of(router);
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

namespace {
// The students' pages a kiosk in External Scanner mode goes through on its way
// back to the scanner's page: the birth-date pickers and the check-in.
bool onTheScannersRoad(const QString &route)
{
    static const QStringList pages { QStringLiteral("MonthPage"), QStringLiteral("DayPage"),
        QStringLiteral("SelectProfile"), QStringLiteral("Profile") };
    return pages.contains(route);
}

// The window `w` lies in, a popup (a drop-down's list, a menu) counted as its owner's.
const QWidget *ownerWindow(const QWidget *w)
{
    const QWidget *window = w->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// Whether a typed key chooses where it lands: a drop-down takes the option
// it starts, a list goes to its row (and Enter picks it), a menu's Enter
// takes its row, a calendar's digits type a date.
bool choosesByKey(const QWidget *w)
{
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return !combo->isEditable();
    if (qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QMenu *>(w))
        return true;
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QCalendarWidget *>(w))
            return true;
    return false;
}

// Whether `w` is a text field, which takes what is typed into it.
bool takesText(const QWidget *w)
{
    return w->testAttribute(Qt::WA_InputMethodEnabled) && !qobject_cast<const QAbstractItemView *>(w);
}

bool isPicker(const QString &route)
{
    return route == QLatin1String("MonthPage") || route == QLatin1String("DayPage")
        || route == QLatin1String("SelectProfile");
}
}

void ScannerKeyCapture::routeChanged()
{
    QWidget *page = m_router ? m_router->currentPage() : nullptr;
    const QString route = m_router ? m_router->currentRouteName() : QString();
    // External Scanner mode: from the scanner's page on, through the pickers and
    // the check-in that lead back to it, until the kiosk leaves that road.
    if (qobject_cast<const BarcodeScanWidget *>(page))
        m_scannerMode = true;
    else if (!onTheScannersRoad(route))
        m_scannerMode = false;
    if (auto *profile = qobject_cast<ProfileWidget *>(page); profile && m_scannerMode)
        connect(profile, &ProfileWidget::waitingForTap, this, &ScannerKeyCapture::schedulePump, Qt::UniqueConnection);
    setActive(m_scannerMode);
}

void ScannerKeyCapture::setActive(bool active)
{
    if (active != m_active) {
        endOffRoadRun();
        m_active = active;
        if (active) {
            watchPads();
        } else {
            // The kiosk will not come back to the scan page: the codes have no page to go to.
            if (holdsKeys())
                qCInfo(lcUi).noquote() << QStringLiteral("Scanner: the kiosk left the scan page; %1 scan(s) dropped")
                                              .arg(m_codes.size() + (m_started.isEmpty() ? 0 : 1));
            m_codes.clear();
            m_started.clear();
            m_startedKeys.set();
        }
    }
    if (m_active)
        schedulePump();
}

bool ScannerKeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Keys reach the window first and then its widget: only the widget counts.
    if ((type != QEvent::KeyPress && type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (type) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        return m_active ? takeKey(widget, key) : takeOffRoadKey(widget, key);
    }
    case QEvent::Show:
    case QEvent::Hide:
        // A sheet, an alert or the lock came or went over the window.
        if (m_router && widget->parentWidget() == m_router->window()) {
            watchPads();
            if (m_active)
                schedulePump();
        }
        return false;
    default:
        return false;
    }
}

bool ScannerKeyCapture::takeKey(QWidget *receiver, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = key->text();
    if ((!enter && !ScanPace::typesText(text)) || !concernsRoad(receiver))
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

    if (!enter) {
        // A burst is a code of its own: keys a person typed and left are no part of it.
        if (std::optional<QString> burst = m_startedKeys.typed(text, key->timestamp(), !m_started.isEmpty()))
            m_started = *burst;
        m_started += text;
    } else {
        m_startedKeys.edited(key->timestamp());
        if (!m_started.isEmpty()) // a scanner's doubled Enter ends no second code
            hold(std::exchange(m_started, QString()));
    }
    schedulePump();
    return true;
}

// Off the road a scan has no page to go to. A key alone is a person's and
// goes on; from the second key of a burst on, the keys are taken, the Enter
// or Tab that ends it too (within the quiet time, as a scanner's late one),
// and the scan is dropped with a log line. A first key that would choose
// where it lands is held until then: it goes on once the run ends without a
// second key of its burst (the quiet time passed, another key came), and
// with the scan otherwise.
bool ScannerKeyCapture::takeOffRoadKey(QWidget *receiver, const QKeyEvent *key)
{
    if (m_handingOn || !m_router || ownerWindow(receiver) != m_router->window())
        return false;
    for (const QWidget *w = receiver; w; w = w->parentWidget())
        if (qobject_cast<const PinPadWidget *>(w))
            return false; // the lock tells its own scans and hands them on
    // A key its first receiver left goes on to that widget's parents: it was
    // judged once, there (a password field's eye is no text field).
    if (QWidget *first = QApplication::focusWidget(); first && first != receiver && receiver->isAncestorOf(first))
        return false;
    const quint64 at = key->timestamp();
    const int k = key->key();
    const bool ends = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Backtab;
    const bool typesText = ScanPace::typesText(key->text());
    // A text field takes what is typed into it, at any pace.
    if (takesText(receiver)) {
        if (typesText || ends)
            endOffRoadRun();
        return false;
    }
    if (typesText) {
        if (m_offRoadKeys > 0 && !ScanPace::sameBurst(m_offRoadLastAt, at))
            endOffRoadRun();
        ++m_offRoadKeys;
        m_offRoadLastAt = at;
        if (m_offRoadKeys < 2) {
            if (k == Qt::Key_Space || !choosesByKey(receiver))
                return false;
            m_heldKey.reset(static_cast<QKeyEvent *>(key->clone()));
            m_heldFor = receiver;
        }
        m_offRoadQuiet.start();
        return true;
    }
    if (ends && m_offRoadKeys > 1 && at <= m_offRoadLastAt + ScanPace::kQuietMs) {
        endOffRoadRun();
        return true;
    }
    // A scanner's Shift between its letters leaves the run as it is; any
    // other key ends it, after the key it holds.
    const bool modifier = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_AltGr
        || k == Qt::Key_Meta;
    if (!modifier)
        endOffRoadRun();
    return false;
}

void ScannerKeyCapture::endOffRoadRun()
{
    m_offRoadQuiet.stop();
    if (std::exchange(m_offRoadKeys, 0) < 2) {
        handOnHeldKey();
        return;
    }
    m_heldKey.reset(); // the scan's first key
    m_heldFor = nullptr;
    dropOffRoadScan();
}

// The run's one key was a person's: it goes where it was typed.
void ScannerKeyCapture::handOnHeldKey()
{
    const std::unique_ptr<QKeyEvent> key = std::move(m_heldKey);
    const QPointer<QWidget> to = std::exchange(m_heldFor, nullptr);
    if (!key || !to)
        return;
    m_handingOn = true;
    QCoreApplication::sendEvent(to, key.get());
    m_handingOn = false;
}

void ScannerKeyCapture::dropOffRoadScan()
{
    const QString route = m_router ? m_router->currentRouteName() : QString();
    qCInfo(lcUi).noquote()
        << QStringLiteral("Scanner: a scan on \"%1\" was dropped: only the scanner's page looks codes up").arg(route);
}

void ScannerKeyCapture::hold(const QString &code)
{
    if (!m_active) {
        dropOffRoadScan(); // handed on by the lock over a page off the road
        return;
    }
    HeldCode held;
    held.code = code;
    m_codes.append(held);
    noteCovers();
    schedulePump();
}

void ScannerKeyCapture::watchPads()
{
    // The lock keeps a scan from its PIN and hands it on, to be held like any other.
    if (m_router && m_router->window())
        for (PinPadWidget *pad : m_router->window()->findChildren<PinPadWidget *>(Qt::FindDirectChildrenOnly))
            connect(pad, &PinPadWidget::scanTyped, this, &ScannerKeyCapture::hold, Qt::UniqueConnection);
}

bool ScannerKeyCapture::concernsRoad(const QWidget *receiver) const
{
    const QWidget *window = m_router ? m_router->window() : nullptr;
    if (!window || receiver->window() != window)
        return false;
    for (const QWidget *w = receiver; w; w = w->parentWidget()) {
        // A scanner's Enter presses no button of an overlay over the road.
        if (w == m_router || qobject_cast<const TesselOverlay *>(w))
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
    if (!m_active || !m_router)
        return;
    noteCovers();
    dropStaleCodes();
    auto *page = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
    if (page && page->canTakeScan()) {
        if (!m_codes.isEmpty())
            page->takeScan(m_codes.takeFirst().code);
        else if (!m_started.isEmpty()) {
            page->beginCode(std::exchange(m_started, QString()));
            m_startedKeys.set();
        }
        else if (!page->codeField()->hasFocus())
            page->prepareForNextCode();
    } else if (!m_codes.isEmpty()) {
        giveWay();
    }
}

// The one rule of a waiting code: what waits for a student's tap gives way to
// it as that tap would; anything else it waits for.
void ScannerKeyCapture::giveWay()
{
    if (const QList<QWidget *> over = covers(); !over.isEmpty()) {
        if (auto *overlay = qobject_cast<TesselOverlay *>(over.first()))
            overlay->giveWayToNewerScan();
        return;
    }
    if (auto *profile = qobject_cast<ProfileWidget *>(m_router->currentPage())) {
        profile->giveWayToNewerScan();
        return;
    }
    // A picker waits for a student's tap too: the kiosk goes back to the
    // scanner's page, which looks the code up at once.
    if (isPicker(m_router->currentRouteName())) {
        const std::optional<QString> location
            = FFLocation::parse(m_router->currentLocation()).queryValue(QStringLiteral("locationId"));
        qCDebug(lcUi) << "Scanner: a scan on" << m_router->currentRouteName() << "goes back to the scanner's page";
        m_router->go(QStringLiteral("BarcodeScan"), withoutNulls({ { QStringLiteral("locationId"), location } }));
    }
}

// The overlays and the lock now over the page: those over the whole window,
// topmost first, then those the page holds.
QList<QWidget *> ScannerKeyCapture::covers() const
{
    QList<QWidget *> out;
    const QObjectList &children = m_router->window()->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (w && w->isVisible() && (qobject_cast<TesselOverlay *>(w) || qobject_cast<PinPadWidget *>(w)))
            out.append(w);
    }
    if (QWidget *page = m_router->currentPage())
        for (TesselOverlay *o : page->findChildren<TesselOverlay *>())
            if (o->isVisible())
                out.append(o);
    return out;
}

bool ScannerKeyCapture::staffCoverUp() const
{
    const QList<QWidget *> over = covers();
    return std::any_of(over.cbegin(), over.cend(), [](QWidget *w) {
        // The lock, or an overlay no scan may close.
        auto *overlay = qobject_cast<TesselOverlay *>(w);
        return !overlay || overlay->cover() == TesselOverlay::Cover::staff;
    });
}

// Keeps each waiting code's time under covers no scan may close.
void ScannerKeyCapture::noteCovers()
{
    if (m_codes.isEmpty() || !m_router)
        return;
    const bool staff = staffCoverUp();
    const QDateTime now = Clock::instance().nowUtc();
    for (HeldCode &c : m_codes) {
        if (staff && !c.underStaffSince) {
            c.underStaffSince = now;
        } else if (!staff && c.underStaffSince) {
            c.staffHeldMs += c.underStaffSince->msecsTo(now);
            c.underStaffSince.reset();
        }
    }
}

void ScannerKeyCapture::dropStaleCodes()
{
    const QDateTime now = Clock::instance().nowUtc();
    const auto stale = [&now](const HeldCode &c) {
        return c.staffHeldMs + (c.underStaffSince ? c.underStaffSince->msecsTo(now) : 0) > kStaffHoldMs;
    };
    const qsizetype dropped = std::count_if(m_codes.cbegin(), m_codes.cend(), stale);
    if (dropped == 0)
        return;
    m_codes.removeIf(stale);
    qCInfo(lcUi).noquote() << QStringLiteral("Scanner: %1 scan(s) waited more than %2 s under a staff page and were "
                                             "dropped, not checked in late")
                                  .arg(dropped)
                                  .arg(kStaffHoldMs / 1000);
}
