/*
 * Keeps one push connection per process and turns each "SyncNow" message from the server into a
 * track-2 sync request. setup builds the HubConnection options and starts the connection without
 * waiting on it directly. It then waits on a StartGate future, which opens when the start task
 * ends or when firstAttemptLimit runs out, whichever comes first. Only after that does it register
 * the "SyncNow" handler. getBearerToken runs a login refresh with the stored credentials and hands
 * back the app state's token only when the refresh answers "Success".
 */
#include "sync/push_hub.h"

#include "api/login_token_refresh.h"
#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/environment_values.h"
#include "sync/sync_logging.h"
#include "sync/sync_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <exception>
#include <memory>

namespace {
// Opens the gate once: when the start attempt has ended, or at the limit.
struct StartGate
{
    QPromise<void> promise;
    bool open = false;
    void release()
    {
        // The start task and the limit timer may both call release, and the flag makes sure the
        // promise is finished only once.
        if (open)
            return;
        open = true;
        promise.finish();
    }
};

QCoro::Task<void> releaseWhenDone(QCoro::Task<bool> start, std::shared_ptr<StartGate> gate)
{
    try {
        // Any exception from start() is swallowed so that the gate still opens.
        co_await start;
    } catch (...) {
        // start() reports its own failures; nothing more to do here.
    }
    gate->release();
}
}

void requestSync(int track)
{
    fireAndForget(backgroundSync(track), QStringLiteral("backgroundSync(%1)").arg(track));
}

QCoro::Task<std::optional<QString>> getBearerToken()
{
    return getBearerToken(
        [](QString username, QString password) { return loginTokenRefresh(std::move(username), std::move(password)); });
}

QCoro::Task<std::optional<QString>> getBearerToken(TokenRefresh refresh)
{
    const LoginDetailsStruct &details = FFAppState::instance().LoginDetails();
    QString answer;
    try {
        // A refresh that throws is treated like any answer other than "Success".
        answer = co_await refresh(details.username(), details.password());
    } catch (...) {
        answer.clear();
    }
    if (answer == QLatin1String("Success"))
        co_return FFAppState::instance().token();
    qCInfo(lcSync).noquote() << QStringLiteral("Failed to refresh token");
    co_return std::nullopt;
}

PushHub::PushHub(PushHubOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

QCoro::Task<void> PushHub::setup(QString apiRoot)
{
    if (m_connection)
        co_return; // one connection per hub, never replaced
    HubConnectionOptions options = m_options.hub;
    options.url = apiRoot + QStringLiteral("/attendanceAppHub");
    if (!options.accessTokenFactory)
        options.accessTokenFactory = [] { return getBearerToken(); };
    m_connection = new HubConnection(std::move(options), this);

    QPointer<PushHub> self(this);
    auto gate = std::make_shared<StartGate>();
    gate->promise.start();
    QFuture<void> opened = gate->promise.future();
    fireAndForget(releaseWhenDone(m_connection->start(), gate), QStringLiteral("push hub start"));
    // If start already ended, no timer is armed; the timer's lambda holds the gate, so it stays
    // alive after setup returns.
    if (!gate->open)
        QTimer::singleShot(m_options.firstAttemptLimit, [gate] { gate->release(); });
    co_await opened;
    // The hub or its connection may have been deleted while setup was waiting.
    if (!self || !m_connection)
        co_return;

    // The handler captures a copy of the callback rather than this.
    const SyncRequest request = m_options.requestSync;
    m_connection->on(QStringLiteral("SyncNow"), [request](const QJsonArray &) {
        if (request)
            request(2);
        else
            requestSync(2);
    });
}

QCoro::Task<void> setupDataUpdate()
{
    requestSync(4);
    co_return;
}

QCoro::Task<void> setupSignalr()
{
    // One hub per process, living as long as the application.
    static QPointer<PushHub> hub;
    // hub is set before the co_await, so a second call made while the first is still waiting also
    // returns at once.
    if (hub)
        co_return;
    hub = new PushHub({}, AppScope::object());
    co_await hub->setup(FFDevEnvironmentValues::instance().ApiRoot);
}
