#include "ui/pages/checkin/barcode_scan_model.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "db/queries/kiosk_check_in.h"
#include "db/rows/checkin_rows.h"
#include "ui/components/student_image_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/ui_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

namespace {
// The job's answer; a job that failed whole is the lookup's fault.
QCoro::Task<CheckInOpened> answerOf(QFuture<CheckInOpened> answer)
{
    CheckInOpened opened;
    try {
        opened = co_await answer;
    } catch (const std::exception &e) {
        opened.lookupFault = CheckInFault { QString::fromUtf8(e.what()), std::current_exception() };
    }
    co_return opened;
}

// "Profile"'s parameters for the person the code found.
FFQueryParams profileParams(const QryScanBarcodeRow &person, std::optional<qint64> locationId)
{
    return withoutNulls({ intParam(QStringLiteral("studentId"), person.value(QStringLiteral("PersonId")).toLongLong()),
        textParam(QStringLiteral("studentImage"), person.imageUrl()),
        textParam(QStringLiteral("studentFullName"), person.value(QStringLiteral("Name")).toString()),
        textParam(QStringLiteral("previousPage"), QStringLiteral("BarcodeScan")),
        intParam(QStringLiteral("locationId"), locationId),
        boolParam(QStringLiteral("isProspect"), person.value(QStringLiteral("IsProspect")).toLongLong() == 1) });
}
}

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

CheckInOpening BarcodeScanModel::openingFor(const QString &code) const
{
    CheckInOpening opening;
    opening.barcode = code;
    opening.clientId = FFAppState::instance().clientId();
    opening.locationId = m_locationId.value_or(0);
    opening.nowLocal = Clock::instance().nowLocal();
    opening.abandoned = m_abandoned;
    return opening;
}

// The lookup, "Profile"'s sessions and the check-in without a tap are one
// job of the database worker. As soon as the lookup has found the person,
// their photo is asked for; "Profile" opens with the sessions once they are
// read, while the job goes on with the write: the page waits for the rest of
// the answer, its window held, so it is first painted with its sheet.
QCoro::Task<void> BarcodeScanModel::submitBarcode(QWidget *context)
{
    if (m_lookupRunning || m_leaving)
        co_return;
    m_lookupRunning = true;
    ++m_lookupsStarted;
    QPointer<BarcodeScanModel> self(this);
    QPointer<QWidget> page(context);
    QElapsedTimer sinceEnter;
    sinceEnter.start();
    SQLiteManager::CheckInOpeningJob job = SQLiteManager::instance().openCheckIn(openingFor(txtBarcodeText));

    // Ends with the person, or without a result once nobody was found (or the job failed).
    const QFuture<void> lookedUp(job.found);
    co_await lookedUp;
    if (self && job.found.resultCount() > 0 && routerForOpenPage(page)) {
        QCoro::Task<bool> opening = openProfile(page, job, sinceEnter);
        if (co_await opening)
            co_return;
    }
    QCoro::Task<CheckInOpened> answered = answerOf(job.answer);
    CheckInOpened opened = co_await answered;
    if (!self) {
        // A check-in written while the page went still goes up.
        ProfileModel::requestSyncIfWritten(opened);
        co_return;
    }
    QCoro::Task<void> told = tellNotOpened(page, std::move(opened));
    co_await told;
}

// The person was found: "Profile" opens for them and takes the rest of the
// job. False when the page went or was covered meanwhile (nothing opened).
QCoro::Task<bool> BarcodeScanModel::openProfile(
    QPointer<QWidget> page, SQLiteManager::CheckInOpeningJob job, QElapsedTimer sinceEnter)
{
    QPointer<BarcodeScanModel> self(this);
    const QryScanBarcodeRow first = job.found.resultAt(0);
    prefetchStudentImage(first.imageUrl());
    QCoro::Task<void> read
        = untilFinishedOr(job.listed, kAnswerHold - std::chrono::milliseconds(sinceEnter.elapsed()));
    co_await read;
    FFRouter *router = self ? routerForOpenPage(page) : nullptr;
    if (!router)
        co_return false;
    m_leaving = true;
    m_lookupRunning = false;
    // The job goes on for "Profile": the page's going no longer abandons it, Profile's does.
    const ProfileHandOver handOver { job.listed, job.answer,
        std::exchange(m_abandoned, std::make_shared<std::atomic_bool>(false)) };
    router->go(QStringLiteral("Profile"), profileParams(first, m_locationId), handOver.asExtra());
    emit lookupAnswered();
    if (*handOver.taken)
        co_return true;
    // Another page took the route: nothing more is written, and a row
    // written meanwhile still goes up.
    handOver.abandoned->store(true);
    QCoro::Task<CheckInOpened> rest = answerOf(job.answer);
    ProfileModel::requestSyncIfWritten(co_await rest);
    co_return true;
}

// Nobody holds the code, the lookup failed, or the person was found while
// the page was no longer on top.
QCoro::Task<void> BarcodeScanModel::tellNotOpened(QPointer<QWidget> page, CheckInOpened opened)
{
    QPointer<BarcodeScanModel> self(this);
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
