#pragma once

#include "sync/signalr/hub_connection.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// How the hub asks for a sync.
using SyncRequest = std::function<void(int track)>;
// backgroundSync(track) without waiting: the process's sync runner tells of
// it through its syncRequested signal.
void requestSync(int track);

using TokenRefresh = std::function<QCoro::Task<QString>(QString username, QString password)>;

// The hub's token source: a token refresh with the stored credentials; the
// app state's token on "Success", none otherwise.
QCoro::Task<std::optional<QString>> getBearerToken();
QCoro::Task<std::optional<QString>> getBearerToken(TokenRefresh refresh);

struct PushHubOptions
{
    // url is set from the API root; an unset token source is getBearerToken and
    // an unset negotiate timeout is the installation's HTTP limit.
    HubConnectionOptions hub;
    SyncRequest requestSync; // none: requestSync()
    // Start-up waits no longer than this for the first attempt; it goes on after.
    std::chrono::milliseconds firstAttemptLimit { 10000 };
};

// The push hub of this process: the management system says "SyncNow" through
// it, and each such message requests a track-2 sync.
class PushHub : public QObject
{
    Q_OBJECT

public:
    explicit PushHub(PushHubOptions options = {}, QObject *parent = nullptr);

    // Builds the connection to apiRoot + "/attendanceAppHub", starts it, waits
    // for the start attempt, then handles "SyncNow". Never throws.
    QCoro::Task<void> setup(QString apiRoot);

    HubConnection *connection() const { return m_connection; }

private:
    PushHubOptions m_options;
    QPointer<HubConnection> m_connection;
};
