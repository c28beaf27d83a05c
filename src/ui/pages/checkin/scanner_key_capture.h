#pragma once

#include "ui/components/scan_pace.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class BarcodeScanWidget;
class FFRouter;

// The keys of a keyboard-wedge scanner, kept while the scanner page cannot
// take them. A scanner types at any moment: over a result sheet, while the
// kiosk goes back to "BarcodeScan", during a lookup or its alert. Typed keys
// then reach a sheet, an alert or a page on its way out, and a code is lost or
// cut in two. While the kiosk is on the scanner's road (External Scanner
// mode: "BarcodeScan", and the birth-date pickers and "Profile" it leads to)
// this filter takes the keys bound for the road's own widgets and overlays
// whenever the scanner page is not on top and free, keeps them as codes (a
// burst of keys ended by Enter), and hands each whole code to the page once
// it can take it, in the order scanned. The staff lock tells its own scans
// from a PIN and hands them here.
//
// A waiting code never waits for a person who may have walked away: whatever
// waits for a student's tap (an alert's "Ok", "Profile" waiting for a choice,
// a picker) gives way to it as that tap would; a picker by going back to the
// scanner's page, which looks the code up at once. A sheet that closes by
// itself is waited for. Under a cover no scan may close (the staff lock, a
// staff dialog) a code waits at most kStaffHoldMs, and is then dropped rather
// than checked in late.
//
// Every other page of the router is off the road: no scanner page will come
// back to look a code up, so a scan there (a burst by ScanPace, ended by
// Enter, by Tab or by nothing) is dropped with a log line, the lock's too, and
// none of its keys but the first (a person's, until the second comes) reaches
// the page: its Enter presses no button. A first key that would choose where
// it lands (a drop-down, a list, a menu, a calendar) waits until the pace
// tells: a scan changes no value there. Keys bound for a text field are the
// field's, at any pace. A popup (a drop-down's list, a menu) is of its owner's
// window.
class ScannerKeyCapture : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kStaffHoldMs = 30'000;

    // Starts the capture for `router` (one per router), over all its pages.
    static void watch(FFRouter *router);
    // Starts the capture for the router that holds `page`, if none watches
    // it yet, and listens to the page's readiness.
    static void attach(BarcodeScanWidget *page);
    // Attaches `page` each time it is shown. Returns `page`.
    static BarcodeScanWidget *follow(BarcodeScanWidget *page);
    // The router's capture, if a scanner page ever opened in it.
    static ScannerKeyCapture *of(const FFRouter *router);

    // Keys are being kept (the road is active).
    bool active() const { return m_active; }
    // Something is kept that the scanner page has not taken yet.
    bool holdsKeys() const { return !m_codes.isEmpty() || !m_started.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A whole code and the time it has waited under covers no scan may close.
    struct HeldCode
    {
        QString code;
        qint64 staffHeldMs = 0;
        std::optional<QDateTime> underStaffSince;
    };

    explicit ScannerKeyCapture(FFRouter *router);

    bool takeKey(QWidget *receiver, QKeyEvent *key);
    bool takeOffRoadKey(QWidget *receiver, const QKeyEvent *key);
    void handOnHeldKey();
    void endOffRoadRun();
    void dropOffRoadScan();
    bool concernsRoad(const QWidget *receiver) const;
    void hold(const QString &code);
    void watchPads();
    void routeChanged();
    void setActive(bool active);
    void schedulePump();
    void pump();
    void giveWay();
    QList<QWidget *> covers() const;
    bool staffCoverUp() const;
    void noteCovers();
    void dropStaleCodes();

    QPointer<FFRouter> m_router;
    QList<HeldCode> m_codes; // oldest first
    QString m_started; // the keys of a code whose Enter has not come yet
    CodeKeys m_startedKeys;
    // Off the road: the keys of the run now typed, and when the last came.
    int m_offRoadKeys = 0;
    quint64 m_offRoadLastAt = 0;
    QTimer m_offRoadQuiet;
    // The run's first key, held where it would choose, and the widget it was for.
    std::unique_ptr<QKeyEvent> m_heldKey;
    QPointer<QWidget> m_heldFor;
    bool m_handingOn = false;
    bool m_active = false;
    bool m_scannerMode = false; // the kiosk is on the scanner's road
    bool m_pumpQueued = false;
};
