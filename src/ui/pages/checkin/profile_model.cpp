/*
 * Drives the "Profile" page's check-in. It follows the answer of a check-in job, whether started
 * here or handed over from "BarcodeScan" as a ProfileHandOver in the navigation's extra map, and
 * submits the chosen sessions to the database worker. It shows the outcome as an alert or as a
 * timed success sheet, then navigates back to the page named by previousPage. A shared abandoned
 * flag links the model to the worker's jobs and is set on disposal or destruction. m_submitting,
 * cleared by SubmittingScope, allows one submission at a time. A prepared success sheet is reused
 * only when its message matches. Paths that may have written request a background sync.
 */
#include "ui/pages/checkin/profile_model.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/clock.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "sync/sync_service.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/ui_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <optional>
#include <utility>

namespace {
// Where a navigation carries a check-in job's rest to "Profile".
const QString kHandOverKey = QStringLiteral("checkInHandOver");

QString today()
{
    // The local date as yyyy-MM-dd, taken when a submission is built.
    return Clock::instance().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Clears the submitting flag on every way out of a submission, while the model lives.
struct SubmittingScope
{
    QPointer<ProfileModel> model;
    bool *flag;
    // Runs when the coroutine frame ends, by co_return or by exception. The QPointer keeps it from
    // writing through the flag pointer once the model that owns the flag is deleted.
    ~SubmittingScope()
    {
        if (model)
            *flag = false;
    }
};

CheckInFault faultOf(const std::exception &e)
{
    return { QString::fromUtf8(e.what()), std::current_exception() };
}
}

QVariantMap ProfileHandOver::asExtra() const
{
    // QVariant::fromValue needs ProfileHandOver to be a declared meta type.
    return { { kHandOverKey, QVariant::fromValue(*this) } };
}

std::optional<ProfileHandOver> ProfileHandOver::from(const QVariantMap &extra)
{
    const QVariant v = extra.value(kHandOverKey);
    // A map without the key gives an invalid QVariant whose type never matches, so a plain
    // navigation yields nullopt rather than an empty hand-over.
    if (v.userType() != qMetaTypeId<ProfileHandOver>())
        return std::nullopt;
    return v.value<ProfileHandOver>();
}

ProfileModel::ProfileModel(ProfileParams params, QObject *parent)
    : TesselModel(parent)
    , m_params(std::move(params))
{
}

ProfileModel::~ProfileModel()
{
    // The flag is set before the sheets are dropped; the destructor and dispose both do this, so
    // either reaching the job first is enough.
    m_abandoned->store(true);
    dropUnseenSheets();
}

void ProfileModel::initState(QObject *)
{
    studentImageModel = new StudentImageModel(this);
}

void ProfileModel::dispose()
{
    m_abandoned->store(true);
    dropUnseenSheets();
    if (studentImageModel)
        studentImageModel->disposeModel();
}

void ProfileModel::requestSync()
{
    // Not awaited, so callers go straight on to navigation while the sync runs.
    fireAndForget(backgroundSync(1), QStringLiteral("check-in sync"));
}

void ProfileModel::requestSyncIfWritten(const CheckInOpened &opened)
{
    // Only a written automatic check-in syncs: an automatic answer with written 0, or no automatic
    // answer at all, requests nothing.
    if (opened.automatic && opened.automatic->written > 0)
        requestSync();
}

std::optional<QString> ProfileModel::failureText(const CheckInSubmitted &done)
{
    // A fault wins over any refusal; nullopt means the submission succeeded.
    if (done.fault)
        return saveFailedText();
    switch (done.refusal) {
    case AllowanceRefusal::sessionPackage:
        return sessionAllowanceText();
    case AllowanceRefusal::openPackages:
        return openAllowanceText();
    case AllowanceRefusal::none:
        break;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QList<QryProfileRow>>> ProfileModel::readTodaySessions()
{
    // A query that throws is logged and gives nullopt, so callers can tell an unread list from a
    // day with no sessions, which is an empty list.
    try {
        QCoro::Task<QList<QryProfileRow>> read = SQLiteManager::instance().qryProfile(
            FFAppState::instance().clientId(), m_params.locationId.value_or(0), m_params.studentId.value_or(0));
        co_return co_await read;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Today's sessions not read: ") + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<CheckInOpened> ProfileModel::openCheckIn()
{
    CheckInOpening opening;
    // Absent parameters go to the job as 0.
    opening.personId = m_params.studentId.value_or(0);
    opening.isProspect = m_params.isProspect;
    opening.clientId = FFAppState::instance().clientId();
    opening.locationId = m_params.locationId.value_or(0);
    opening.nowLocal = Clock::instance().nowLocal();
    opening.abandoned = m_abandoned;
    // Only the job's whole answer is awaited here; the found and listed parts are not used.
    QCoro::Task<CheckInOpened> answered = openingAnswer(SQLiteManager::instance().openCheckIn(std::move(opening)).answer);
    co_return co_await answered;
}

QCoro::Task<CheckInOpened> ProfileModel::openingAnswer(QFuture<CheckInOpened> answer)
{
    CheckInOpened opened;
    try {
        opened = co_await answer;
    } catch (const std::exception &e) {
        // A job that fails whole is recorded as a sessions fault and logged below.
        opened.sessionsFault = faultOf(e);
    }
    if (opened.sessionsFault)
        qCWarning(lcUi).noquote() << QStringLiteral("Today's sessions not read: ") + opened.sessionsFault->what;
    co_return opened;
}

void ProfileModel::adoptAbandoned(CheckInAbandoned abandoned)
{
    // A null flag, or this model's own flag, changes nothing.
    if (!abandoned || abandoned == m_abandoned)
        return;
    // A model already abandoned before the hand-over passes that on to the adopted flag. The model
    // then keeps the job's flag, so its later disposal also reaches that job.
    if (m_abandoned->load())
        abandoned->store(true);
    m_abandoned = std::move(abandoned);
}

QCoro::Task<bool> ProfileModel::submit(QWidget *context)
{
    // A second tap while a submission runs returns false without writing.
    if (m_submitting)
        co_return false;
    m_submitting = true;
    QPointer<ProfileModel> self(this);
    // The flag stays set until the whole coroutine ends, including the sheet's display wait in
    // finishSubmission.
    SubmittingScope scope { self, &m_submitting };
    QPointer<QWidget> page(context);

    // Taken once: taps while the job runs change the screen's selection,
    // never the sessions this submission writes.
    const QList<qint64> ids = selectedSessionIds;
    // Built from the snapshot before any await, and compared with a prepared sheet's message
    // later.
    successMessage = profileSuccessMessage(ids, todaySessions);
    const CheckInSubmission submission { m_params.studentId.value_or(0), m_params.isProspect,
        FFAppState::instance().clientId(), today(), ids, todaySessions, m_abandoned };
    CheckInSubmitted done;
    try {
        QCoro::Task<CheckInSubmitted> written = SQLiteManager::instance().submitCheckIn(submission);
        done = co_await written;
    } catch (const std::exception &e) {
        // An exception becomes a fault, which finishSubmission reports as a failed save.
        done.fault = faultOf(e);
    }
    if (!self)
        co_return false; // the screen went: nothing more to show
    QCoro::Task<bool> finished = finishSubmission(page, ids, std::move(done));
    co_return co_await finished;
}

QCoro::Task<bool> ProfileModel::submitted(QWidget *context, qint64 sessionId, CheckInSubmitted done)
{
    if (m_submitting)
        co_return false;
    m_submitting = true;
    QPointer<ProfileModel> self(this);
    SubmittingScope scope { self, &m_submitting };
    // The job has already written or refused this session; only the outcome is shown, the same way
    // as after a tap.
    const QList<qint64> ids { sessionId };
    successMessage = profileSuccessMessage(ids, todaySessions);
    QCoro::Task<bool> finished = finishSubmission(context, ids, std::move(done));
    co_return co_await finished;
}

void ProfileModel::prepareSuccessSheet(QWidget *context, const QList<qint64> &sessionIds)
{
    // Only one prepared sheet is kept, so an earlier one is dropped first.
    dropPreparedSheet();
    m_preparedMessage = profileSuccessMessage(sessionIds, todaySessions);
    m_preparedSheet = successSheet(context, m_preparedMessage);
}

void ProfileModel::prepareSheetAhead(QWidget *page)
{
    // Made once: later calls keep the existing sheet until successSheet takes it.
    if (!m_aheadSheet)
        m_aheadSheet = ResultSheet::prepareWithPage(page, new SuccessWidget(QString()));
}

QPointer<ResultSheet> ProfileModel::successSheet(QWidget *context, const QString &message)
{
    // The ahead sheet is taken whatever happens. If its content is not a SuccessWidget, it is
    // deleted and a fresh sheet is prepared with the message.
    ResultSheet *ahead = std::exchange(m_aheadSheet, nullptr).data();
    auto *panel = ahead ? qobject_cast<SuccessWidget *>(ahead->content()) : nullptr;
    if (!panel) {
        if (ahead)
            ahead->deleteLater();
        return ResultSheet::prepare(context, new SuccessWidget(message));
    }
    panel->setMessage(message);
    return ahead;
}

void ProfileModel::dropPreparedSheet()
{
    m_preparedMessage.clear();
    // The pointer is cleared before deletion is queued, so the sheet cannot be handed out again.
    if (ResultSheet *unseen = m_preparedSheet.data()) {
        m_preparedSheet = nullptr;
        unseen->deleteLater();
    }
}

void ProfileModel::dropUnseenSheets()
{
    dropPreparedSheet();
    if (ResultSheet *unseen = std::exchange(m_aheadSheet, nullptr).data())
        unseen->deleteLater();
}

// After the writes: the sessions not written stay selected, then the alert or
// the success sheet for the display time.
QCoro::Task<bool> ProfileModel::finishSubmission(QWidget *context, QList<qint64> ids, CheckInSubmitted done)
{
    // A page closed meanwhile shows no outcome, even before it is deleted:
    // its alert and its sheet do not open (TesselOverlay::mayOpenFor).
    QPointer<QWidget> page(context);
    // Taken before any await, for comparison with the prepared message.
    const QString message = successMessage;
    // done.written counts the ids written from the front: ids {4, 7, 9} with 1 written leave {7,
    // 9} selected.
    selectedSessionIds = ids.mid(done.written);
    // A sheet made ahead is this one's only when the write went through with its text.
    QPointer<ResultSheet> prepared;
    // The prepared sheet is taken only on a successful, unabandoned write with the same text; any
    // other prepared sheet is dropped on the next line.
    if (m_preparedMessage == message && !done.abandoned && !failureText(done))
        prepared = std::exchange(m_preparedSheet, nullptr);
    dropPreparedSheet();
    // The model was abandoned meanwhile, so no outcome is shown.
    if (done.abandoned)
        co_return false;
    if (done.fault)
        qCWarning(lcUi).noquote() << QStringLiteral("Check-in not saved: ") + done.fault->what;
    if (const std::optional<QString> failure = failureText(done)) {
        if (page) {
            QCoro::Task<void> shown = KioskAlert::show(page, QStringLiteral("Attendance Failed"), *failure);
            co_await shown;
        }
        // Runs once the alert has closed, or at once when the page has gone.
        FFAppState::instance().update();
        co_return false;
    }

    // Uses the matching prepared sheet if there is one, otherwise the sheet made ahead or a new
    // one.
    QPointer<ResultSheet> sheet = ResultSheet::showPrepared(prepared ? prepared : successSheet(page, message));
    makeNextPageAhead(page);
    // The sheet stays for messageDisplaySeconds and is then closed; the result is true even if the
    // page went during the wait.
    QCoro::Task<void> wait = delay(messageDisplaySeconds());
    co_await wait;
    closeResultSheet(sheet);
    co_return true;
}

// While the sheet shows before the way back to the scanner's page, the page
// the next scan opens is made: a code scanned meanwhile, handed to the scan
// page once it is back, opens a page made ahead, as on a waiting kiosk.
// Made once the sheet has been painted, never in its way.
void ProfileModel::makeNextPageAhead(QWidget *page) const
{
    // Only a return to "BarcodeScan", with a sheet shown for a positive time, prepares a spare
    // page.
    if (!page || m_params.previousPage != QLatin1String("BarcodeScan") || messageDisplaySeconds() <= 0)
        return;
    // The page is the timer's context, so the timer is dropped if the page is deleted first.
    QTimer::singleShot(kNextPageAfter, page, [page] {
        // Checked again at firing time, since the page may have closed or been covered by then.
        if (FFRouter *router = routerForOpenPage(page))
            router->prepareSpare(QStringLiteral("Profile"));
    });
}

void ProfileModel::showOpenRows(const QList<QryProfileRow> &rows, std::optional<qint64> automatic)
{
    // The automatic session is preselected only when there are rows to show it in.
    if (automatic && !rows.isEmpty())
        selectedSessionIds = { *automatic };
    openRows = rows;
    todaySessions = rows;
    hasSessions = !rows.isEmpty();
    // Bumped each time the list is replaced, so views can tell a new list from the old one.
    ++m_sessionsGeneration;
    emit changed();
}

QCoro::Task<ProfileModel::OpeningEnd> ProfileModel::followOpening(QPointer<ProfileModel> model,
    QPointer<QWidget> page, CheckInOpened opened)
{
    // Static, and the model is taken as a QPointer, so this also works after the model has been
    // deleted.
    if (!model || !routerForOpenPage(page)) {
        // A page closed meanwhile shows nothing, even before it is deleted;
        // a check-in written while it went still goes up.
        requestSyncIfWritten(opened);
        co_return OpeningEnd::pageGone;
    }
    QCoro::Task<OpeningEnd> followed = model->followAnswer(page, std::move(opened));
    co_return co_await followed;
}

QCoro::Task<ProfileModel::OpeningEnd> ProfileModel::followAnswer(QPointer<QWidget> page, CheckInOpened opened)
{
    QPointer<ProfileModel> self(this);
    // An unread list shows the failure alert and goes back; it is never shown as an empty day.
    if (!opened.sessions) {
        // A list that cannot be read is no day without lessons: the student is told it failed.
        QCoro::Task<void> shown = KioskAlert::show(page, QStringLiteral("Lesson Lookup Failed"),
            QStringLiteral("Today's lessons could not be read. Please try again."));
        co_await shown;
        if (self && page) {
            QCoro::Task<void> back = navigateBack(page);
            co_await back;
        }
        co_return OpeningEnd::notRead;
    }
    // Rows already shown are kept rather than replaced by the job's copy.
    if (!openRows)
        showOpenRows(*opened.sessions, opened.automatic ? opened.automaticSessionId : std::nullopt);

    // An empty day shows the failed sheet for the display time, goes back, and still requests a
    // sync.
    if (todaySessions.isEmpty()) {
        QPointer<ResultSheet> sheet = ResultSheet::open(page, new FailedWidget());
        if (sheet)
            connect(sheet, &ResultSheet::overlayClosed, this, &ProfileModel::changed);
        makeNextPageAhead(page);
        QCoro::Task<void> wait = delay(messageDisplaySeconds());
        co_await wait;
        closeResultSheet(sheet);
        if (self && page) {
            QCoro::Task<void> back = navigateBack(page);
            co_await back;
        }
        requestSync();
    } else if (opened.automatic && opened.automaticSessionId) {
        // The one eligible session, already written (or refused) by the job.
        selectedSessionIds = { *opened.automaticSessionId };
        emit changed();
        // Goes through submitted, so the job's result is shown exactly as a tapped check-in would
        // be.
        QCoro::Task<bool> done = submitted(page, *opened.automaticSessionId, *opened.automatic);
        co_await done;
        if (self && page) {
            emit changed();
            QCoro::Task<void> back = navigateBack(page);
            co_await back;
        }
        // A check-in may have been written even if the screen went meanwhile.
        requestSync();
    }
    // Sessions with no automatic check-in leave the page open for the student to choose.
    co_return OpeningEnd::followed;
}

QCoro::Task<bool> ProfileModel::registerAll(QWidget *page)
{
    if (m_submitting)
        co_return false;
    QList<qint64> eligible;
    // The selection is replaced by every eligible session, which may leave it empty.
    for (const QryProfileRow &r : todaySessions)
        if (isEligible(r))
            eligible.append(r.value(QStringLiteral("SessionId")).toLongLong());
    selectedSessionIds = eligible;
    emit changed();
    QCoro::Task<void> follow = submitAndFollow(page, true);
    co_await follow;
    co_return true;
}

QCoro::Task<bool> ProfileModel::registerSelected(QWidget *page)
{
    // Nothing selected means false without any write.
    if (m_submitting || selectedSessionIds.isEmpty())
        co_return false;
    QCoro::Task<void> follow = submitAndFollow(page, false);
    co_await follow;
    co_return true;
}

QCoro::Task<void> ProfileModel::submitAndFollow(QPointer<QWidget> page, bool all)
{
    QPointer<ProfileModel> self(this);
    QCoro::Task<bool> submission = submit(page);
    const bool ok = co_await submission;
    if (self && page) {
        (all ? allSubmitResult : registerSubmitResult) = ok;
        if (ok) {
            QCoro::Task<void> back = navigateBack(page);
            co_await back;
        } else {
            // After a failure the list is read again; a read that fails keeps the old list.
            QCoro::Task<std::optional<QList<QryProfileRow>>> read = readTodaySessions();
            const std::optional<QList<QryProfileRow>> rows = co_await read;
            if (rows && self) {
                (all ? allRows : registerRows) = *rows;
                todaySessions = *rows;
                ++m_sessionsGeneration;
            }
        }
    }
    // Requested whatever the outcome, even when the page has gone.
    requestSync();
    if (self)
        emit changed();
}

QCoro::Task<void> ProfileModel::navigateBack(QWidget *context)
{
    FFRouter *router = routerForOpenPage(QPointer<QWidget>(context));
    if (!router)
        co_return;
    // An absent previousPage becomes an empty string and falls through to "MonthPage".
    const QString previous = m_params.previousPage.value_or(QString());
    if (previous == QLatin1String("ScanModeV2")) {
        // "ScanModeV2" is reached through pushReplacement, not go.
        navigateToScanMode(context, m_params.locationId);
    } else if (previous == QLatin1String("BarcodeScan")) {
        router->go(QStringLiteral("BarcodeScan"),
            withoutNulls({ intParam(QStringLiteral("locationId"), m_params.locationId) }));
    } else {
        router->go(QStringLiteral("MonthPage"),
            withoutNulls({ textParam(QStringLiteral("originalPage"), QString()),
                intParam(QStringLiteral("locationId"), m_params.locationId) }));
    }
    co_return;
}

void navigateToScanMode(QWidget *context, std::optional<qint64> locationId)
{
    FFRouter *router = routerForOpenPage(QPointer<QWidget>(context));
    if (!router)
        return;
    // Replaces the current route, so the page being left is not kept beneath "ScanModeV2".
    router->pushReplacement(
        QStringLiteral("ScanModeV2"), withoutNulls({ intParam(QStringLiteral("locationId"), locationId) }));
}
