/*
 * Tests the push hub against a scripted hub server, with FakeRefresh standing in for the token
 * refresh and `tracks` recording the sync tracks it requests. options() joins the two: each token
 * the hub needs comes from getBearerToken over FakeRefresh, and each sync request lands in
 * `tracks`. Cases cover the token source, "SyncNow" in any letter case, start-up against an
 * unreachable or scheme-less root, the first-attempt limit, reconnecting with fresh tokens, and
 * log lines free of token text. FakeRefresh keeps static state across tests, so SetUp resets it,
 * and HubMessageCapture collects log lines only while it is alive.
 */
#include "core/app_state.h"
#include "child_tests.h"
#include "core/environment_values.h"
#include "held_sync_requests.h"
#include "hub_test_server.h"
#include "run_sync.h"
#include "sync/push_hub.h"
#include "sync/signalr/hub_protocol.h"
#include "sync/sync_service.h"

#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Every message of the process, as the debug console would get it.
QStringList g_messages;
// Takes every message type alike and ignores the context; g_messages is shared by the whole
// process.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// Installs captureMessages for its lifetime and reinstates the handler it replaced when destroyed;
// lines logged after that are not collected.
class HubMessageCapture
{
public:
    HubMessageCapture()
        : m_previous(qInstallMessageHandler(captureMessages))
    {
        // Cleared after installing, so g_messages holds only the lines of this capture's scope.
        g_messages.clear();
    }
    ~HubMessageCapture() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};

// A token refresh that signs in afresh each time: a new token per call.
struct FakeRefresh
{
    // Counts refreshes and numbers the tokens: the third successful call sets "secret-bearer-3".
    static inline int calls = 0;
    // Only the exact text "Success" sets a token; any other answer, the empty string too, leaves
    // the app state's token as it was.
    static inline QString answer = QStringLiteral("Success");
    // The last username and password handed over, so tests can see what getBearerToken passed on.
    static inline QStringList credentials;

    static QCoro::Task<QString> refresh(QString username, QString password)
    {
        ++calls;
        credentials = { username, password };
        if (answer == QLatin1String("Success"))
            FFAppState::instance().setToken(QStringLiteral("secret-bearer-%1").arg(calls));
        // A copy: QCoro 0.8 moves from an lvalue given to co_return.
        co_return QString(answer);
    }
};

class PushHubTest : public ::testing::Test
{
protected:
    // The statics outlive each test, so the count and answer are reset here, and known credentials
    // are stored for the refresh to receive.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        FakeRefresh::calls = 0;
        FakeRefresh::answer = QStringLiteral("Success");
        FFAppState::instance().updateLoginDetailsStruct([](LoginDetailsStruct &d) {
            d.Username = QStringLiteral("frontdesk");
            d.Password = QStringLiteral("pa55word");
        });
        // Cleared so each test can check that the hub never raises it.
        FFAppState::instance().tokenRefreshFailed = false;
    }

    PushHubOptions options()
    {
        PushHubOptions o;
        // Called each time the hub needs a token, so every negotiate and socket request drives one
        // FakeRefresh call and gets the next numbered token.
        o.hub.accessTokenFactory = [] { return getBearerToken(FakeRefresh::refresh); };
        // Kept short; the no-retry test sums them, 0 + 20 + 100 + 300 = 420 ms, and adds a margin.
        o.hub.reconnectDelays = { 0ms, 20ms, 100ms, 300ms };
        o.hub.negotiateTimeout = 2000ms;
        o.hub.handshakeTimeout = 2000ms;
        // Records the track rather than running a sync.
        o.requestSync = [this](int track) { tracks << track; };
        return o;
    }

    HubTestServer server;
    QList<int> tracks;
};

TEST_F(PushHubTest, SetupDataUpdateRequestsTheStartUpSyncAndReturns)
{
    QList<int> requested;
    // Collects sync requests into `requested` rather than running them; the start-up update asks
    // for track 4.
    HeldSyncRequests held(requested);
    runSync(setupDataUpdate());
    EXPECT_EQ(requested, QList<int> { 4 });
}

// A hub given no request of its own asks the process's sync runner.
TEST_F(PushHubTest, SyncNowWithoutARequestOfItsOwnAsksTheSyncRunner)
{
    QList<int> requested;
    HeldSyncRequests held(requested);
    PushHubOptions o = options();
    // With no callback of its own, the hub's request reaches the held runner; `tracks` staying
    // empty shows options()'s callback was not used.
    o.requestSync = nullptr;
    PushHub hub(o);
    runSync(hub.setup(server.root()));
    ASSERT_EQ(hub.connection()->state(), HubConnection::State::Connected);
    server.sendInvocation(QStringLiteral("SyncNow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requested.isEmpty(); }, 5000));
    EXPECT_EQ(requested, QList<int> { 2 });
    EXPECT_TRUE(tracks.isEmpty());
}

TEST(PushHubDefaults, StartUpWaitsAtMostTenSecondsForTheHub)
{
    // The start-up wait is 10 s by default, and no negotiate limit is set unless given.
    EXPECT_EQ(PushHubOptions().firstAttemptLimit, 10000ms);
    EXPECT_FALSE(PushHubOptions().hub.negotiateTimeout.has_value()) << "the installation's HTTP limit";
}

// ---- The token source ----

struct TokenCase
{
    // FakeRefresh's reply for the case.
    QString answer;
    // Whether getBearerToken should give back a token.
    bool givesToken;
};

class BearerToken : public PushHubTest, public ::testing::WithParamInterface<TokenCase>
{
};

TEST_P(BearerToken, IsTheAppStateTokenOnlyAfterASuccessfulRefresh)
{
    HubMessageCapture capture;
    FakeRefresh::answer = GetParam().answer;
    // A stale token is set first, so a failed refresh must yield no value rather than
    // "secret-bearer-old".
    FFAppState::instance().setToken(QStringLiteral("secret-bearer-old"));
    const std::optional<QString> token = runSync(getBearerToken(FakeRefresh::refresh));
    EXPECT_EQ(FakeRefresh::credentials, (QStringList { QStringLiteral("frontdesk"), QStringLiteral("pa55word") }));
    if (GetParam().givesToken) {
        // The first refresh of the test numbers it 1.
        EXPECT_EQ(token, QStringLiteral("secret-bearer-1"));
        EXPECT_FALSE(g_messages.contains(QStringLiteral("Failed to refresh token")));
    } else {
        EXPECT_FALSE(token.has_value());
        EXPECT_EQ(g_messages.count(QStringLiteral("Failed to refresh token")), 1);
    }
    // Only the sync runner raises that flag.
    EXPECT_FALSE(FFAppState::instance().tokenRefreshFailed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BearerToken,
    ::testing::Values(TokenCase { QStringLiteral("Success"), true }, TokenCase { QStringLiteral("Failed"), false },
        TokenCase { QStringLiteral("PasswordChanged"), false },
        TokenCase { QStringLiteral("You are not permitted."), false }, TokenCase { QString(), false }));

TEST_F(PushHubTest, BearerTokenAfterLogOutRefreshesWithEmptyCredentials)
{
    FFAppState::instance().updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        // The login details are optional; once they are cleared the refresh still runs, with null
        // strings.
        d.Username.reset();
        d.Password.reset();
    });
    FakeRefresh::answer = QStringLiteral("Failed");
    EXPECT_FALSE(runSync(getBearerToken(FakeRefresh::refresh)).has_value());
    EXPECT_EQ(FakeRefresh::credentials, (QStringList { QString(), QString() }));
}

// ---- "SyncNow" ----

class SyncNowMessage : public PushHubTest, public ::testing::WithParamInterface<std::pair<QString, QJsonArray>>
{
};

TEST_P(SyncNowMessage, RequestsOneTrackTwoSync)
{
    PushHub hub(options());
    runSync(hub.setup(server.root()));
    ASSERT_EQ(hub.connection()->state(), HubConnection::State::Connected);
    // setup()'s negotiate used the first refresh's token.
    EXPECT_EQ(server.negotiates().first().authorization, "Bearer secret-bearer-1");
    server.sendInvocation(GetParam().first, GetParam().second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tracks.isEmpty(); }, 5000));
    // A round trip later nothing more has come: an invocation waiting for a result is answered only after
    // everything sent before it has been handled.
    server.sendInvocation(QStringLiteral("RoundTrip"), {}, QStringLiteral("1"));
    // The one completion is the answer to "RoundTrip"; once it has come, `tracks` holding exactly
    // {2} shows "SyncNow" gave a single request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.recordsOfType(HubProtocol::Completion) == 1; }, 5000));
    EXPECT_EQ(tracks, QList<int> { 2 });
}

// The target matches regardless of case, and no shape of arguments changes the track.
INSTANTIATE_TEST_SUITE_P(Cases, SyncNowMessage,
    ::testing::Values(std::pair { QStringLiteral("SyncNow"), QJsonArray {} },
        std::pair { QStringLiteral("syncnow"), QJsonArray {} },
        std::pair { QStringLiteral("SYNCNOW"), QJsonArray { 42, QStringLiteral("all") } },
        std::pair { QStringLiteral("SyncNow"), QJsonArray { QJsonObject { { QStringLiteral("track"), 3 } } } }));

// ---- Start-up without the hub ----

TEST_F(PushHubTest, UnreachableServerAtStartCompletesAndIsNotRetried)
{
    // The server takes no connections, so the start fails, yet setup() still returns, with the hub
    // Disconnected.
    server.suspend();
    PushHub hub(options());
    runSync(hub.setup(server.root()));
    EXPECT_EQ(hub.connection()->state(), HubConnection::State::Disconnected);
    // Any refresh after this point would mark a retry.
    const int calls = FakeRefresh::calls;
    server.resume();
    // Nothing marks a retry that never comes. One would start within the reconnect delays: wait them all out,
    // and a margin.
    std::chrono::milliseconds schedule { 0 };
    for (std::chrono::milliseconds d : options().hub.reconnectDelays)
        schedule += d;
    // 420 ms of delays plus 200 ms: a 620 ms wait.
    QTest::qWait(int((schedule + 200ms).count()));
    EXPECT_EQ(FakeRefresh::calls, calls);
    EXPECT_TRUE(server.negotiates().isEmpty());
    EXPECT_TRUE(tracks.isEmpty());
}

class RootWithoutScheme : public PushHubTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(RootWithoutScheme, FailsTheStartAndReachesNoServer)
{
    PushHub hub(options());
    // Each pattern gets the live port, so "localhost:%1" becomes "localhost:" and the port.
    runSync(hub.setup(GetParam().arg(server.port())));
    EXPECT_EQ(hub.connection()->state(), HubConnection::State::Disconnected);
    // setup() has waited out the start attempt, which failed on the address before any request; what the
    // attempt queued runs once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.negotiates().isEmpty());
}

// Roots with no scheme, a bare "//" authority, and a scheme other than HTTP.
INSTANTIATE_TEST_SUITE_P(Cases, RootWithoutScheme,
    ::testing::Values(QStringLiteral("127.0.0.1:%1"), QStringLiteral("localhost:%1"), QStringLiteral("//127.0.0.1:%1"),
        QStringLiteral("ftp://127.0.0.1:%1")));

// Not a test of its own (the ChildProcess suites are left out of the test
// list): the process's one hub is set up once, so its first set-up is seen
// in a process of its own, whatever ran before; a second call starts no
// second attempt.
TEST(ChildProcessPushHubSetup, CompletesWithoutAUsableRoot)
{
    HubMessageCapture capture;
    // Set by the parent test to a scheme-less root at its server.
    FFDevEnvironmentValues::instance().ApiRoot = qEnvironmentVariable("ROSTELA_TEST_HUB_ROOT");
    runSync(setupSignalr());
    // The first call logs exactly one start failure.
    EXPECT_EQ(g_messages.filter(QStringLiteral("Failed to start the connection")).size(), 1);
    runSync(setupSignalr());
    // Still one "Starting" line after the second call: it made no second attempt.
    EXPECT_EQ(g_messages.filter(QStringLiteral("Starting HubConnection")).size(), 1);
}

TEST_F(PushHubTest, SetupSignalrOfTheProcessCompletesWithoutAUsableRoot)
{
    QProcessEnvironment env;
    // The child runs only the one test, and the parent checks its exit code, its passed line and
    // that no negotiate reached the server.
    env.insert(QStringLiteral("ROSTELA_TEST_HUB_ROOT"), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    const ChildTestRun child = runChildTests(QStringLiteral("ChildProcessPushHubSetup.CompletesWithoutAUsableRoot"), env);
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")));
    EXPECT_TRUE(server.negotiates().isEmpty());
}

TEST_F(PushHubTest, StartUpWaitsForTheFirstAttemptOnlyUpToTheLimit)
{
    // This negotiate's answer is held until releaseHeld() below, so the first attempt outlasts the
    // 100 ms limit.
    server.queueNegotiate({ 200, std::nullopt, true });
    PushHubOptions o = options();
    o.firstAttemptLimit = 100ms;
    PushHub hub(o);
    runSync(hub.setup(server.root()));
    // setup() returned at the limit while the attempt was still under way.
    EXPECT_EQ(hub.connection()->state(), HubConnection::State::Connecting);
    // The attempt goes on, and "SyncNow" is handled once it has connected.
    server.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.connection()->state() == HubConnection::State::Connected; }, 5000));
    server.sendInvocation(QStringLiteral("SyncNow"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracks == QList<int> { 2 }; }, 5000));
}

// ---- Reconnect ----

TEST_F(PushHubTest, DroppedHubReconnectsWithAFreshTokenAndStillHandlesSyncNow)
{
    PushHub hub(options());
    runSync(hub.setup(server.root()));
    QSignalSpy reconnected(hub.connection(), &HubConnection::reconnected);
    // The next negotiate answers 503, so the first reconnect attempt fails and the second
    // succeeds.
    server.queueNegotiate({ 503, QByteArray(), false });
    server.dropSockets();
    ASSERT_TRUE(reconnected.wait(5000));
    // Two refreshes per connection: the start, the failed first attempt, the second.
    EXPECT_EQ(server.negotiates().size(), 3);
    // Tokens by call: the start's negotiate 1 and socket 2, the failed negotiate 3, and the
    // reconnect's negotiate 4 and socket 5.
    EXPECT_EQ(server.negotiates().last().authorization, "Bearer secret-bearer-4");
    EXPECT_EQ(server.sockets().back()->authorization, "Bearer secret-bearer-5");
    server.sendInvocation(QStringLiteral("SyncNow"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracks == QList<int> { 2 }; }, 5000));
}

TEST_F(PushHubTest, NoTokenTextInAnyLogLine)
{
    // Spans the hub's whole life, destruction included.
    HubMessageCapture capture;
    {
        PushHubOptions o = options();
        // No log callback, so the hub's lines go to the debug console and through the capture.
        o.hub.log = nullptr; // the debug console
        PushHub hub(o);
        runSync(hub.setup(server.root()));
        // An invocation with an id, which the hub answers, so that reply path is logged too.
        server.sendInvocation(QStringLiteral("SyncNow"), {}, QStringLiteral("7"));
        server.queueNegotiate({ 500, QByteArray(), false });
        server.dropSockets();
        QSignalSpy reconnected(hub.connection(), &HubConnection::reconnected);
        ASSERT_TRUE(reconnected.wait(5000));
        // From here refreshes fail, so the path where no token can be had is logged as well.
        FakeRefresh::answer = QStringLiteral("Failed");
        server.sendClose(QStringLiteral("Going away"), true);
        // Two handshakes so far, plus the one after this close with reconnect allowed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.handshakes() == 2 + 1; }, 5000));
        QSignalSpy closed(hub.connection(), &HubConnection::closed);
        server.sendClose(QStringLiteral("Bye"));
        // The close is handled, and its lines logged, before the hub goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
    }
    // Both lines must be present, so the absence checks below rest on lines that were actually
    // logged.
    ASSERT_FALSE(g_messages.filter(QStringLiteral("HubConnection connected successfully.")).isEmpty());
    ASSERT_FALSE(g_messages.filter(QStringLiteral("HubConnection reconnected successfully.")).isEmpty());
    for (const QString &line : std::as_const(g_messages)) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-bearer"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Bearer"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("pa55word"))) << line.toStdString();
        // Every token the server issued, both raw and percent-encoded as in a query string, is
        // looked for, and so is any "id=" parameter.
        for (const QString &token : server.issuedTokens()) {
            EXPECT_FALSE(line.contains(token)) << line.toStdString();
            EXPECT_FALSE(line.contains(QString::fromLatin1(QUrl::toPercentEncoding(token)))) << line.toStdString();
        }
        EXPECT_FALSE(line.contains(QStringLiteral("id="))) << line.toStdString();
    }
}

} // namespace
