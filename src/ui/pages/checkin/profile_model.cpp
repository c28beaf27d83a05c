#include "ui/pages/checkin/profile_model.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/clock.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "sync/sync_service.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {
std::function<void(int)> &syncHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString today()
{
    return Clock::instance().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<qint64> availability(const SqliteRow &row)
{
    const QVariant v = row.value(QStringLiteral("Availability"));
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Clears the submitting flag on every way out of submit, while the model lives.
struct SubmittingScope
{
    QPointer<ProfileModel> model;
    bool *flag;
    ~SubmittingScope()
    {
        if (model)
            *flag = false;
    }
};
}

bool isEligible(const QryProfileRow &row)
{
    const qint64 full = row.value(QStringLiteral("IsFull")).toLongLong();
    const qint64 registered = row.value(QStringLiteral("IsRegistered")).toLongLong();
    const qint64 booking = row.value(QStringLiteral("BookingCondition")).toLongLong();
    return full == 0 && (registered == 1 || booking == 1);
}

ProfileModel::ProfileModel(ProfileParams params, QObject *parent)
    : TesselModel(parent)
    , m_params(std::move(params))
{
}

ProfileModel::~ProfileModel() = default;

void ProfileModel::initState(QObject *)
{
    studentImageModel = new StudentImageModel(this);
}

void ProfileModel::dispose()
{
    if (studentImageModel)
        studentImageModel->disposeModel();
}

void ProfileModel::requestSync()
{
    if (syncHook()) {
        syncHook()(1);
        return;
    }
    fireAndForget(backgroundSync(1), QStringLiteral("check-in sync"));
}

void ProfileModel::setSyncRequestHook(std::function<void(int)> hook)
{
    syncHook() = std::move(hook);
}

QCoro::Task<std::optional<QList<QryProfileRow>>> ProfileModel::readTodaySessions()
{
    try {
        QCoro::Task<QList<QryProfileRow>> read = SQLiteManager::instance().qryProfile(
            FFAppState::instance().clientId(), m_params.locationId.value_or(0), m_params.studentId.value_or(0));
        co_return co_await read;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Today's sessions not read: ") + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

// The failing text, or none when the session may be written. Everything it
// needs comes by value: the screen may go while it waits on the database.
static QCoro::Task<std::optional<QString>> allowanceFailure(
    qint64 personId, qint64 sessionId, QList<QryProfileRow> sessions)
{
    SQLiteManager &db = SQLiteManager::instance();
    QCoro::Task<QList<GetClientsRow>> clientsRead = db.getClients(FFAppState::instance().clientId());
    const QList<GetClientsRow> clients = co_await clientsRead;
    if (!clients.isEmpty() && clients.first().value(QStringLiteral("AllowOvertraining")).toLongLong() == 1)
        co_return std::nullopt;

    const QryProfileRow *session = nullptr;
    for (const QryProfileRow &r : sessions) {
        if (r.value(QStringLiteral("SessionId")).toLongLong() == sessionId) {
            session = &r;
            break;
        }
    }
    if (!session || session->value(QStringLiteral("SessionType")).toLongLong() != 2)
        co_return std::nullopt;

    const QString date = today();
    auto sessionRead = db.call(performPackagesLogicSessionAllowed, personId, date, sessionId);
    const QList<PackagesLogicSessionAllowedRow> sessionRows = co_await sessionRead;
    if (!sessionRows.isEmpty()) {
        if (availability(sessionRows.first()).value_or(0) < 1)
            co_return ProfileModel::sessionAllowanceText();
        co_return std::nullopt;
    }
    auto openRead = db.call(performPackagesLogicNonSessionAllowed, personId, date);
    const QList<PackagesLogicNonSessionAllowedRow> openRows = co_await openRead;
    if (!openRows.isEmpty() && availability(openRows.first()).value_or(0) < 1)
        co_return ProfileModel::openAllowanceText();
    co_return std::nullopt;
}

QCoro::Task<bool> ProfileModel::submit(QWidget *context)
{
    if (m_submitting)
        co_return false;
    m_submitting = true;
    QPointer<ProfileModel> self(this);
    SubmittingScope scope { self, &m_submitting };
    QPointer<QWidget> page(context);

    // Taken once: taps during the awaits below change the screen's selection,
    // never the sessions this submission writes.
    const QList<qint64> ids = selectedSessionIds;
    const QList<QryProfileRow> sessions = todaySessions;
    const qint64 personId = m_params.studentId.value_or(0);
    const bool prospect = m_params.isProspect;
    successMessage = profileSuccessMessage(ids, sessions);
    const QString message = successMessage;

    QList<qint64> remaining = ids;
    std::optional<QString> failure;
    try {
        while (!remaining.isEmpty()) {
            if (!self)
                co_return false; // the screen went: write nothing more
            const qint64 id = remaining.first();
            QCoro::Task<std::optional<QString>> check = allowanceFailure(personId, id, sessions);
            failure = co_await check;
            if (!self)
                co_return false;
            if (failure)
                break;
            if (prospect) {
                QCoro::Task<void> written = SQLiteManager::instance().markAppointment(1, personId, today(), id);
                co_await written;
            } else {
                QCoro::Task<void> written = SQLiteManager::instance().markAttendance(1, personId, today(), id);
                co_await written;
            }
            remaining.removeFirst();
        }
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Check-in not saved: ") + QString::fromUtf8(e.what());
        failure = saveFailedText();
    }

    if (self)
        self->selectedSessionIds = remaining;
    if (failure) {
        if (page) {
            QCoro::Task<void> shown = KioskAlert::show(page, QStringLiteral("Attendance Failed"), *failure);
            co_await shown;
        }
        FFAppState::instance().update();
        co_return false;
    }

    QPointer<ResultSheet> sheet = page ? ResultSheet::open(page, new SuccessWidget(message)) : nullptr;
    QCoro::Task<void> wait = delay(messageDisplaySeconds());
    co_await wait;
    closeResultSheet(sheet);
    co_return true;
}

QCoro::Task<void> ProfileModel::navigateBack(QWidget *context)
{
    FFRouter *router = routerForOpenPage(QPointer<QWidget>(context));
    if (!router)
        co_return;
    const QString previous = m_params.previousPage.value_or(QString());
    if (previous == QLatin1String("ScanModeV2")) {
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
    router->pushReplacement(
        QStringLiteral("ScanModeV2"), withoutNulls({ intParam(QStringLiteral("locationId"), locationId) }));
}
