#include "ui/pages/checkin/barcode_scan_model.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "db/queries/kiosk_check_in.h"
#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "ui/components/student_image_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/ui_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

BarcodeScanModel::BarcodeScanModel(std::optional<qint64> locationId, QObject *parent)
    : TesselModel(parent)
    , m_locationId(locationId)
{
}


void BarcodeScanModel::initState(QObject *)
{
    varnFooterModel = new VarnFooterModel(this);
}

BarcodeScanModel::~BarcodeScanModel()
{
    m_abandoned->store(true);
}

void BarcodeScanModel::dispose()
{
    m_abandoned->store(true);
}

// The lookup, "Profile"'s sessions and the check-in without a tap are one
// job of the database worker. As soon as the lookup has found the person,
// their photo is asked for and "Profile" is built while the job goes on with
// the sessions and the write: the page waits for the rest of the answer, its
// window held, so it is first painted with its sheet.
QCoro::Task<void> BarcodeScanModel::submitBarcode(QWidget *context)
{
    if (m_lookupRunning || m_leaving)
        co_return;
    m_lookupRunning = true;
    ++m_lookupsStarted;
    QPointer<BarcodeScanModel> self(this);
    QPointer<QWidget> page(context);

    CheckInOpening opening;
    opening.barcode = txtBarcodeText;
    opening.clientId = FFAppState::instance().clientId();
    opening.locationId = m_locationId.value_or(0);
    opening.nowLocal = Clock::instance().nowLocal();
    opening.abandoned = m_abandoned;
    SQLiteManager::CheckInOpeningJob job = SQLiteManager::instance().openCheckIn(std::move(opening));

    // Ends with the person, or without a result once nobody was found (or the job failed).
    const QFuture<void> lookedUp(job.found);
    co_await lookedUp;
    if (self && job.found.resultCount() > 0) {
        const QryScanBarcodeRow first = job.found.resultAt(0);
        prefetchStudentImage(first.imageUrl());
        if (FFRouter *router = routerForOpenPage(page)) {
            m_leaving = true;
            m_lookupRunning = false;
            // The job goes on for "Profile": the page's going no longer abandons it, Profile's does.
            const CheckInAbandoned handed = std::exchange(m_abandoned, std::make_shared<std::atomic_bool>(false));
            router->go(QStringLiteral("Profile"),
                withoutNulls(
                    { intParam(QStringLiteral("studentId"), first.value(QStringLiteral("PersonId")).toLongLong()),
                        textParam(QStringLiteral("studentImage"), first.imageUrl()),
                        textParam(QStringLiteral("studentFullName"), first.value(QStringLiteral("Name")).toString()),
                        textParam(QStringLiteral("previousPage"), QStringLiteral("BarcodeScan")),
                        intParam(QStringLiteral("locationId"), m_locationId),
                        boolParam(QStringLiteral("isProspect"),
                            first.value(QStringLiteral("IsProspect")).toLongLong() == 1) }));
            if (auto *profile = qobject_cast<ProfileWidget *>(router->currentPage())) {
                profile->takeOpening(job.listed, job.answer, handed);
                emit lookupAnswered();
                co_return;
            }
            // Another page took the route: nothing more is written, and a row
            // written meanwhile still goes up.
            handed->store(true);
            emit lookupAnswered();
            try {
                const CheckInOpened rest = co_await job.answer;
                ProfileModel::requestSyncIfWritten(rest);
            } catch (const std::exception &) {
                // Nothing was written by a job that failed whole.
            }
            co_return;
        }
    }

    CheckInOpened opened;
    try {
        opened = co_await job.answer;
    } catch (const std::exception &e) {
        opened.lookupFault = CheckInFault { QString::fromUtf8(e.what()), std::current_exception() };
    }
    if (!self) {
        // A check-in written while the page went still goes up.
        ProfileModel::requestSyncIfWritten(opened);
        co_return;
    }
    emit lookupAnswered();
    if (opened.lookupFault)
        qCWarning(lcUi).noquote() << QStringLiteral("Barcode lookup failed: ") + opened.lookupFault->what;
    if (opened.personFound()) {
        // Found while the page was no longer on top: nothing to open.
        m_lookupRunning = false;
        ProfileModel::requestSyncIfWritten(opened);
        co_return;
    }

    if (page) {
        // A newer scan closes it as "Ok" would (ScannerKeyCapture).
        QPointer<KioskAlert> alert = opened.lookupFault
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
