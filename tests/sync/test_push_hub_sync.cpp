#include "sync_fixture.h"

#include "support/database_gate.h"
#include "sync/push_hub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

using namespace std::chrono_literals;

namespace {

const QString kHubPath = QStringLiteral("/attendanceAppHub");
// Ends every text record of the JSON hub protocol.
const QChar kSeparator(0x1e);

// The values syncInProgress took at each notification: one "true" per run of track 2 or higher.
class RunCounter
{
public:
    // Counts only false-to-true changes, so repeated notifications within one run count once:
    // true, true, false, true gives 2.
    RunCounter()
    {
        m_connection = QObject::connect(&FFAppState::instance(), &FFAppState::changed, [this] {
            const bool now = FFAppState::instance().syncInProgress;
            if (now && !m_last)
                ++runs;
            m_last = now;
        });
    }
    // Disconnected so the lambda, which holds `this`, is never called after the counter is gone.
    ~RunCounter() { QObject::disconnect(m_connection); }
    int runs = 0;

private:
    bool m_last = false;
    QMetaObject::Connection m_connection;
};

} // namespace

// The push hub of the application against the stand-in server, with the real
// token source (a token refresh with the stored credentials) and the real runner.
class PushHubSync : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        server.setWebSocketRoute(kHubPath, [this](QWebSocket *socket, const RecordedRequest &upgrade) {
            upgrades << upgrade;
            sockets << socket;
            // The socket is the connection's context, so the handler goes with the socket.
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString &text) {
                // The JSON protocol's handshake; everything else (pings) needs no answer.
                if (text.contains(QLatin1String("\"protocol\"")))
                    socket->sendTextMessage(QStringLiteral("{}") + kSeparator);
            });
        });
    }

    PushHubOptions options() const
    {
        PushHubOptions o;
        // No token factory is set, so the hub uses its own token source.
        o.hub.reconnectDelays = {0ms, 20ms, 100ms, 300ms};
        o.hub.handshakeTimeout = 2000ms;
        return o;
    }

    void sendSyncNow(const QJsonArray &arguments = {})
    {
        // Type 1 with no invocation id: the hub sends no completion.
        const QJsonObject message{{"type", 1}, {"target", "SyncNow"}, {"arguments", arguments}};
        sockets.last()->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))
                                        + kSeparator);
    }

    bool idleWithTrackLogged(int track)
    {
        // Both must hold: the runner has stopped, and exactly one row for the track carries a
        // date.
        return !SyncSingleton::instance().running()
               && count("SELECT COUNT(*) FROM SyncLog WHERE SyncTrack = ? AND SyncDate IS NOT NULL", {track}) == 1;
    }

    QList<RecordedRequest> upgrades;
    // Guarded pointers, so an entry for a socket that has been destroyed reads as null.
    QList<QPointer<QWebSocket>> sockets;
};

TEST_F(PushHubSync, SyncNowGivesOneTrackTwoRun)
{
    PushHub hub(options());
    runSync(hub.setup(server.root()));
    ASSERT_EQ(hub.connection()->state(), HubConnection::State::Connected);
    const auto negotiates = server.requestsTo("POST", kHubPath + QStringLiteral("/negotiate"));
    ASSERT_EQ(negotiates.size(), 1);
    // The fixture's stored token is still valid, so it is sent as it is.
    EXPECT_EQ(negotiates[0].header("Authorization"), QByteArray("Bearer ") + kToken);
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_EQ(upgrades[0].header("Authorization"), QByteArray("Bearer ") + kToken);

    RunCounter counter;
    sendSyncNow({QStringLiteral("all"), 3}); // arguments are ignored
    ASSERT_TRUE(QTest::qWaitFor([this] { return idleWithTrackLogged(2); }, 5000));
    // The run has ended and logged; what it left queued on the database has answered too.
    settleDatabase();
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), 1);
    EXPECT_TRUE(FFAppState::instance().syncCompleted);
}

TEST_F(PushHubSync, DroppedSocketReconnectsWithAFreshToken)
{
    PushHub hub(options());
    runSync(hub.setup(server.root()));
    ASSERT_EQ(hub.connection()->state(), HubConnection::State::Connected);

    // Meanwhile the token expired and the server issues another at the next sign-in.
    server.setAccount(kUser, kPassword, QStringLiteral("token-2"), QStringLiteral("2099-01-01T00:00:00Z"));
    // With the server issuing a new token and the stored one expired, the reconnect must sign in
    // again, so both later requests carry "token-2".
    FFAppState::instance().setExpires(QStringLiteral("2000-01-01T00:00:00Z"));
    QSignalSpy reconnected(hub.connection(), &HubConnection::reconnected);
    // Drops the socket without a close frame, which starts the reconnect.
    sockets.last()->abort();
    ASSERT_TRUE(reconnected.wait(5000));

    const auto negotiates = server.requestsTo("POST", kHubPath + QStringLiteral("/negotiate"));
    ASSERT_EQ(negotiates.size(), 2);
    EXPECT_EQ(negotiates[1].header("Authorization"), "Bearer token-2");
    EXPECT_EQ(upgrades.last().header("Authorization"), "Bearer token-2");

    sendSyncNow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return idleWithTrackLogged(2); }, 5000));
}

TEST_F(PushHubSync, RefusedSignInConnectsWithoutATokenAndRaisesNoFlag)
{
    FFAppState &state = FFAppState::instance();
    state.setExpires(QStringLiteral("2000-01-01T00:00:00Z"));
    // The wrong password makes the sign-in fail.
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) { d.Password = QStringLiteral("old"); });
    QStringList lines;
    // A static pointer, since a handler passed as a plain function pointer cannot capture; the
    // earlier handler is restored right after setup().
    static QStringList *s_lines = nullptr;
    s_lines = &lines;
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { *s_lines << m; });

    PushHub hub(options());
    runSync(hub.setup(server.root()));
    qInstallMessageHandler(previous);

    EXPECT_TRUE(lines.contains(QStringLiteral("Failed to refresh token")));
    const auto negotiates = server.requestsTo("POST", kHubPath + QStringLiteral("/negotiate"));
    ASSERT_FALSE(negotiates.isEmpty());
    // With no token, the negotiate goes out without the header.
    EXPECT_FALSE(negotiates[0].hasHeader("Authorization"));
    EXPECT_FALSE(state.tokenRefreshFailed); // only the runner raises it
}
