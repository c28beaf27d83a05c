#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class BarcodeScanWidget;
class FFRouter;
class QKeyEvent;

// The keys of a keyboard-wedge scanner, kept while the scanner page cannot
// take them. A scanner types at any moment: over a result sheet, while the
// kiosk goes back to "BarcodeScan", during a lookup or its alert. Typed keys
// then reach a sheet, an alert or a page on its way out, and a code is lost or
// cut in two. While the kiosk is on the scanner's road ("BarcodeScan", and
// "Profile" opened from it) this filter takes the keys bound for the road's
// own widgets whenever the scanner page is not on top and free, keeps them as
// codes (a burst of keys ended by Enter), and hands each whole code to the
// page once it can take it, in the order scanned. Keys for anything else over
// the window (the staff lock, a system dialog) are left alone.
class ScannerKeyCapture : public QObject
{
    Q_OBJECT

public:
    // Starts the capture for the router that holds `page` (one per router)
    // and listens to the page's readiness.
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
    explicit ScannerKeyCapture(FFRouter *router);

    bool takeKey(QWidget *receiver, QKeyEvent *key);
    bool concernsRoad(const QWidget *receiver) const;
    void routeChanged();
    void setActive(bool active);
    void schedulePump();
    void pump();

    QPointer<FFRouter> m_router;
    QStringList m_codes; // whole codes, oldest first
    QString m_started; // the keys of a code whose Enter has not come yet
    bool m_active = false;
    bool m_pumpQueued = false;
};
