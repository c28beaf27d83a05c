#include "ui/pages/checkin/barcode_scan_model.h"

#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <exception>

BarcodeScanModel::BarcodeScanModel(std::optional<qint64> locationId, QObject *parent)
    : TesselModel(parent)
    , m_locationId(locationId)
{
}

BarcodeScanModel::~BarcodeScanModel() = default;

void BarcodeScanModel::initState(QObject *)
{
    varnFooterModel = new VarnFooterModel(this);
}

QCoro::Task<void> BarcodeScanModel::submitBarcode(QWidget *context)
{
    if (m_lookupRunning || m_leaving)
        co_return;
    m_lookupRunning = true;
    ++m_lookupsStarted;
    QPointer<BarcodeScanModel> self(this);
    QPointer<QWidget> page(context);
    const QString code = txtBarcodeText;

    QList<QryScanBarcodeRow> rows;
    bool failed = false;
    try {
        QCoro::Task<QList<QryScanBarcodeRow>> lookup = SQLiteManager::instance().qryScanBarcode(code);
        rows = co_await lookup;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Barcode lookup failed: ") + QString::fromUtf8(e.what());
        failed = true;
    }
    if (!self)
        co_return;

    if (!rows.isEmpty()) {
        const QryScanBarcodeRow &first = rows.first();
        if (FFRouter *router = routerForOpenPage(page)) {
            m_leaving = true;
            m_lookupRunning = false;
            router->go(QStringLiteral("Profile"),
                withoutNulls(
                    { intParam(QStringLiteral("studentId"), first.value(QStringLiteral("PersonId")).toLongLong()),
                        textParam(QStringLiteral("studentImage"), first.imageUrl()),
                        textParam(QStringLiteral("studentFullName"), first.value(QStringLiteral("Name")).toString()),
                        textParam(QStringLiteral("previousPage"), QStringLiteral("BarcodeScan")),
                        intParam(QStringLiteral("locationId"), m_locationId),
                        boolParam(QStringLiteral("isProspect"),
                            first.value(QStringLiteral("IsProspect")).toLongLong() == 1) }));
            co_return;
        }
        m_lookupRunning = false;
        co_return;
    }

    if (page) {
        // A newer scan closes it as "Ok" would (ScannerKeyCapture).
        QPointer<KioskAlert> alert = failed
            ? KioskAlert::open(page, QStringLiteral("Barcode Lookup Failed"),
                QStringLiteral("The barcode could not be looked up. Please try again."), true)
            : KioskAlert::open(page, QStringLiteral("Barcode not found"),
                QStringLiteral("The scanned barcode does not relate to a known person. Please try again."), true);
        QCoro::Task<void> closed = KioskAlert::untilClosed(alert);
        co_await closed;
    }
    if (self)
        self->m_lookupRunning = false;
}
