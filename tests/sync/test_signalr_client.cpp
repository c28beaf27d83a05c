/*
 * Exercises the hub client in two layers: the protocol helpers (record splitting on the separator,
 * handshake and negotiate parsing, redirect and bearer-origin rules) are checked directly with
 * parameter tables, and HubConnection is driven end to end against a local HubTestServer. The
 * fixture's token factory counts its calls and hands out numbered tokens, so a test can tell from
 * the number which request got which token and how many attempts ran. Coroutines are run to
 * completion with runSync, and tests wait on Qt signals or polled conditions. Where an event must
 * not happen, a test waits out the whole reconnect schedule before checking the counters.
 */
#include "api/login_token_refresh.h"
#include "hub_test_server.h"
#include "run_sync.h"
#include "sync/signalr/hub_connection.h"
#include "sync/signalr/hub_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// ---- The protocol's text form ----

struct RecordCase
{
    // The raw text handed to takeRecords, which may hold several records and a partial one.
    QString input;
    // Records expected back, without their separators, in arrival order.
    QStringList records;
    // What must stay in the buffer afterwards: the text after the last separator, or empty.
    QString rest;
};

class HubRecords : public ::testing::TestWithParam<RecordCase>
{
};

// takeRecords works on the buffer in place. It returns the complete records and leaves the
// unfinished tail for the next read to extend.
TEST_P(HubRecords, SplitAtTheSeparatorAndKeepTheUnfinishedTail)
{
    QString buffer = GetParam().input;
    EXPECT_EQ(HubProtocol::takeRecords(buffer), GetParam().records);
    EXPECT_EQ(buffer, GetParam().rest);
}

// The ASCII record separator that ends every text record of the hub protocol; tests append it
// wherever a record is complete.
const QString RS(QChar(0x1E));

// Cases: one record; two records in one read; a record followed by a cut-off one whose start is
// kept; and text with no separator, which yields nothing and stays whole.
INSTANTIATE_TEST_SUITE_P(Cases, HubRecords,
    ::testing::Values(RecordCase { QStringLiteral("{}") + RS, { QStringLiteral("{}") }, {} },
        RecordCase { QStringLiteral("{\"type\":6}") + RS + QStringLiteral("{\"type\":1}") + RS,
            { QStringLiteral("{\"type\":6}"), QStringLiteral("{\"type\":1}") }, {} },
        RecordCase { QStringLiteral("{\"type\":6}") + RS + QStringLiteral("{\"ty"), { QStringLiteral("{\"type\":6}") },
            QStringLiteral("{\"ty") },
        RecordCase { QStringLiteral("{\"type\""), {}, QStringLiteral("{\"type\"") }));

TEST(HubHandshake, RequestIsJsonVersionOneWithSeparator)
{
    // The handshake is the first record on the socket, so it carries its own separator.
    EXPECT_EQ(HubProtocol::handshakeRequest(), QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + RS);
}

struct HandshakeCase
{
    // The server's handshake reply, without its separator.
    QString answer;
    // True when handshakeError must return no value.
    bool accepted;
};

class HubHandshakeAnswer : public ::testing::TestWithParam<HandshakeCase>
{
};

TEST_P(HubHandshakeAnswer, OnlyAnEmptyObjectIsAccepted)
{
    // handshakeError returns a value for anything refused, so an empty optional means the reply
    // was accepted.
    EXPECT_EQ(!HubProtocol::handshakeError(GetParam().answer).has_value(), GetParam().accepted);
}

// Only the bare empty object passes. An error object, a typed message, text that is not JSON and a
// JSON array are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, HubHandshakeAnswer,
    ::testing::Values(HandshakeCase { QStringLiteral("{}"), true },
        HandshakeCase { QStringLiteral("{\"error\":\"no json\"}"), false },
        HandshakeCase { QStringLiteral("{\"type\":6}"), false }, HandshakeCase { QStringLiteral("not json"), false },
        HandshakeCase { QStringLiteral("[]"), false }));

struct NegotiateCase
{
    // The negotiate response body exactly as received over HTTP.
    QByteArray body;
    NegotiateAnswer::Kind kind;
    // Expected connection token, checked only for Connect answers.
    QString id;
};

class HubNegotiateAnswer : public ::testing::TestWithParam<NegotiateCase>
{
};

TEST_P(HubNegotiateAnswer, IsReadAsConnectRedirectOrError)
{
    const NegotiateAnswer a = HubProtocol::parseNegotiate(GetParam().body);
    // The parser's error text is printed on a mismatch, to show why a body was judged as it was.
    EXPECT_EQ(a.kind, GetParam().kind) << a.error.toStdString();
    if (a.kind == NegotiateAnswer::Kind::Connect) {
        EXPECT_EQ(a.connectionToken, GetParam().id);
    }
}

// A WebSockets transport entry spliced into several bodies below, so that they differ only in the
// fields under test.
const QByteArray kWs = R"("availableTransports":[{"transport":"WebSockets","transferFormats":["Text","Binary"]}])";

// Besides the redirect and token cases, each of these counts as an error: a body listing only
// LongPolling, bodies lacking the transport list or the ids, and one that is not JSON at all.
INSTANTIATE_TEST_SUITE_P(Cases, HubNegotiateAnswer,
    ::testing::Values(
        NegotiateCase { R"({"negotiateVersion":1,"connectionId":"cid","connectionToken":"tok",)" + kWs + "}",
            NegotiateAnswer::Kind::Connect, QStringLiteral("tok") },
        // A version 0 server has no connection token: the id is the connection id.
        NegotiateCase {
            R"({"connectionId":"cid",)" + kWs + "}", NegotiateAnswer::Kind::Connect, QStringLiteral("cid") },
        NegotiateCase { R"({"url":"https://elsewhere/hub","accessToken":"t"})", NegotiateAnswer::Kind::Redirect, {} },
        NegotiateCase { R"({"url":"https://elsewhere/hub"})", NegotiateAnswer::Kind::Redirect, {} },
        // The token is sent in a header: one no header can carry, or too long for one, is refused.
        NegotiateCase { R"({"url":"https://elsewhere/hub","accessToken":"t\r\nX-Extra: 1"})",
            NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { R"({"url":"https://elsewhere/hub","accessToken":"t t"})", NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { R"({"url":"https://elsewhere/hub","accessToken":")" + QByteArray(kMaxTokenLength + 1, 't')
                + R"("})",
            NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { R"({"error":"Negotiate failed"})", NegotiateAnswer::Kind::Error, {} },
        NegotiateCase {
            R"({"negotiateVersion":1,"connectionId":"cid","connectionToken":"tok","availableTransports":[{"transport":"LongPolling","transferFormats":["Text"]}]})",
            NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { R"({"negotiateVersion":1,"connectionToken":"tok"})", NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { R"({"negotiateVersion":1,)" + kWs + "}", NegotiateAnswer::Kind::Error, {} },
        NegotiateCase { "<html>", NegotiateAnswer::Kind::Error, {} }));

// Reconnects come after 0, 2, 10 and 30 seconds and then stop. Pings go out every 15 seconds, and
// the link is dropped after 30 seconds without anything from the server.
TEST(HubDefaults, TimingsAreThoseOfTheProtocolClients)
{
    const HubConnectionOptions o;
    EXPECT_EQ(o.reconnectDelays, (QList<std::chrono::milliseconds> { 0ms, 2000ms, 10000ms, 30000ms }));
    EXPECT_EQ(o.keepAliveInterval, 15000ms);
    EXPECT_EQ(o.serverTimeout, 30000ms);
}

// ---- A client against the stand-in hub ----

class HubClientTest : public ::testing::Test
{
protected:
    // Every test needs the server bound before the hub URL can be built from it.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Each call bumps tokenCalls first, so the n-th token is "secret-token-n" and a request's
    // Authorization shows which call served it. onToken lets a test act at a given call, and
    // setting giveTokens to false makes the factory yield no token.
    static QCoro::Task<std::optional<QString>> nextToken(HubClientTest *t)
    {
        const int n = ++t->tokenCalls;
        if (t->onToken)
            t->onToken(n);
        if (!t->giveTokens)
            co_return std::nullopt;
        co_return QStringLiteral("secret-token-%1").arg(n);
    }

    // The short reconnect delays (0, 20, 100 and 300 ms, so four attempts) keep reconnect tests
    // quick. Every log line is captured into lines for later checks.
    HubConnectionOptions options()
    {
        HubConnectionOptions o;
        o.url = server.hubUrl();
        o.accessTokenFactory = [this] { return nextToken(this); };
        o.reconnectDelays = { 0ms, 20ms, 100ms, 300ms };
        o.negotiateTimeout = 2000ms;
        o.handshakeTimeout = 2000ms;
        o.log = [this](const QString &line) { lines << line; };
        return o;
    }

    // The SyncNow handler is registered before start, so invocations sent right after connecting
    // reach it. EXPECT is used rather than ASSERT because gtest's fatal assertions need a function
    // returning void.
    std::unique_ptr<HubConnection> connected(HubConnectionOptions o)
    {
        auto hub = std::make_unique<HubConnection>(std::move(o));
        hub->on(QStringLiteral("SyncNow"), [this](const QJsonArray &args) { syncNow << args; });
        EXPECT_TRUE(runSync(hub->start()));
        EXPECT_EQ(hub->state(), HubConnection::State::Connected);
        return hub;
    }

    // Nothing marks a retry or reconnect that never comes. One would start within the reconnect delays: this
    // waits them all out, and a margin for its requests to arrive.
    static void waitOutReconnectDelays(const HubConnectionOptions &o)
    {
        // With the fixture's delays this sums 0 + 20 + 100 + 300 = 420 ms, waited out as 620 ms.
        std::chrono::milliseconds schedule { 0 };
        for (std::chrono::milliseconds d : o.reconnectDelays)
            schedule += d;
        QTest::qWait(int((schedule + 200ms).count()));
    }

    // Bound in SetUp; it holds the queued negotiate scripts and the recorded requests and sockets.
    HubTestServer server;
    int tokenCalls = 0;
    bool giveTokens = true;
    std::function<void(int)> onToken;
    QStringList lines;
    // The argument array of each handled SyncNow invocation, in the order handled.
    QList<QJsonArray> syncNow;
};

// One connection costs two tokens: the negotiate gets token 1 and the WebSocket gets token 2, each
// fetched just before its request.
TEST_F(HubClientTest, NegotiateAndWebSocketCarryFreshBearerTokensAndTheId)
{
    auto hub = connected(options());
    ASSERT_EQ(server.negotiates().size(), 1);
    const HubTestServer::Negotiate &n = server.negotiates().first();
    EXPECT_EQ(n.path, QStringLiteral("/attendanceAppHub/negotiate"));
    EXPECT_EQ(n.query, QStringLiteral("negotiateVersion=1"));
    EXPECT_EQ(n.authorization, "Bearer secret-token-1");
    // Servers behind IIS refuse a POST without a length.
    EXPECT_EQ(n.contentLength, "0");

    ASSERT_EQ(server.sockets().size(), 1u);
    const HubTestServer::Socket &s = *server.sockets().front();
    // The connection token the server issues holds characters that must be percent-encoded in the
    // query; decoded, the id must equal what was issued.
    EXPECT_EQ(s.query, QStringLiteral("id=conn%2Btok%2Fen%3D1"));
    EXPECT_EQ(s.id, server.issuedTokens().first());
    EXPECT_EQ(s.authorization, "Bearer secret-token-2");
    ASSERT_FALSE(s.records.isEmpty());
    // The handshake is the first record the client sends.
    EXPECT_EQ(s.records.first(), QStringLiteral("{\"protocol\":\"json\",\"version\":1}"));
}

TEST_F(HubClientTest, WithoutATokenNoAuthorizationIsSent)
{
    // A factory yielding nullopt must leave the Authorization header out entirely, rather than
    // send an empty bearer.
    giveTokens = false;
    auto hub = connected(options());
    EXPECT_TRUE(server.negotiates().first().authorization.isEmpty());
    EXPECT_TRUE(server.sockets().front()->authorization.isEmpty());
}

// A redirect answer is followed; the token source's token goes to the
// configured hub's origin only, the answer's token to the address it names.
struct RedirectCase
{
    // Used as the printed and generated test name.
    const char *name;
    bool elsewhere; // the answer names another origin (another port)
    bool answerToken; // the answer gives its own token
    // The Authorization of the negotiation and the WebSocket after the redirect.
    QByteArray negotiateAuthorization;
    QByteArray socketAuthorization;
    // Expected total number of token factory calls over the whole start.
    int tokenCalls;
};

// gtest prints parameters through PrintTo, so failures show the case name instead of raw bytes.
void PrintTo(const RedirectCase &c, std::ostream *os)
{
    *os << c.name;
}

class HubRedirectAnswer : public HubClientTest, public ::testing::WithParamInterface<RedirectCase>
{
};

TEST_P(HubRedirectAnswer, CarriesOnlyTheTokenOfThatOrigin)
{
    const RedirectCase &c = GetParam();
    HubTestServer other;
    ASSERT_TRUE(other.listen());
    // Same-origin cases answer with the configured server's own URL, so both negotiations land on
    // server.
    HubTestServer &target = c.elsewhere ? other : server;
    // The extra query must survive the redirect and come before the client's own parameters.
    QJsonObject answer { { "url", target.hubUrl() + "?tenant=7" } };
    if (c.answerToken)
        answer.insert("accessToken", "redirect-secret-token");
    // Only the first negotiation gets the redirect; later ones get the server's usual answer.
    server.queueNegotiate({ 200, QJsonDocument(answer).toJson(QJsonDocument::Compact), false });

    auto hub = connected(options());
    // For the same origin, server sees both the first and the followed negotiation; for elsewhere
    // it sees only the first, and the second goes to other.
    ASSERT_EQ(server.negotiates().size(), c.elsewhere ? 1 : 2);
    EXPECT_EQ(server.negotiates()[0].authorization, "Bearer secret-token-1");
    ASSERT_FALSE(target.negotiates().isEmpty());
    // The last negotiation at the target is the one made after following the redirect.
    const HubTestServer::Negotiate &followed = target.negotiates().last();
    EXPECT_EQ(followed.query, QStringLiteral("tenant=7&negotiateVersion=1"));
    EXPECT_EQ(followed.authorization, c.negotiateAuthorization);
    ASSERT_EQ(target.sockets().size(), 1u);
    EXPECT_EQ(target.sockets().front()->query, QStringLiteral("tenant=7&id=conn%2Btok%2Fen%3D1"));
    EXPECT_EQ(target.sockets().front()->authorization, c.socketAuthorization);
    EXPECT_EQ(tokenCalls, c.tokenCalls);
}

// With the answer's token, only the first negotiate used the factory, so 1 call. For the same
// origin without a token: negotiate 1, followed negotiate 2, socket 3. Elsewhere without a token,
// the factory's token is withheld from the other origin, so nothing is sent and only the first
// call happens.
INSTANTIATE_TEST_SUITE_P(Answers, HubRedirectAnswer,
    ::testing::Values(
        RedirectCase { "SameOriginWithItsToken", false, true, "Bearer redirect-secret-token",
            "Bearer redirect-secret-token", 1 },
        RedirectCase { "SameOriginWithoutAToken", false, false, "Bearer secret-token-2", "Bearer secret-token-3", 3 },
        RedirectCase { "ElsewhereWithItsToken", true, true, "Bearer redirect-secret-token",
            "Bearer redirect-secret-token", 1 },
        RedirectCase { "ElsewhereWithoutAToken", true, false, "", "", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

struct RedirectStepCase
{
    const char *from;
    const char *to;
    // Expected refusal text from hubRedirectRefusal for this step.
    const char *refusal; // empty: followed
};

class HubRedirectStep : public ::testing::TestWithParam<RedirectStepCase>
{
};

TEST_P(HubRedirectStep, IsNeverFromHttpsToHttp)
{
    const RedirectStepCase &c = GetParam();
    // Empty refusal text means the step is allowed.
    EXPECT_EQ(hubRedirectRefusal(QUrl(c.from), QUrl(c.to)), QString::fromLatin1(c.refusal)) << c.from << " -> " << c.to;
}

// Plain http may move up to https or to another port. https may never fall to http, and scheme
// letters are compared without regard to case. Any target that is not an absolute http or https
// address, relative paths included, is refused.
INSTANTIATE_TEST_SUITE_P(Steps, HubRedirectStep,
    ::testing::Values(RedirectStepCase { "https://api.example.org/hub", "https://hub.example.net/h", "" },
        RedirectStepCase { "http://127.0.0.1:5000/hub", "http://127.0.0.1:6000/hub", "" },
        RedirectStepCase { "http://127.0.0.1:5000/hub", "https://hub.example.net/h", "" },
        RedirectStepCase { "https://api.example.org/hub", "http://api.example.org/hub",
            "The negotiate answer redirects from https to http." },
        RedirectStepCase { "HTTPS://api.example.org/hub", "HTTP://hub.example.net/h",
            "The negotiate answer redirects from https to http." },
        RedirectStepCase { "https://api.example.org/hub", "ftp://api.example.org/hub",
            "The negotiate answer redirects to an address that is not http or https." },
        RedirectStepCase { "https://api.example.org/hub", "/relative/hub",
            "The negotiate answer redirects to an address that is not http or https." }));

struct BearerCase
{
    // Address whose origin is compared with the configured hub's origin and the redirect token's
    // origin.
    const char *target;
    // Origin the redirect answer's token was given for.
    const char *redirectTokenFor; // empty: no answer gave a token
    // Which token hubBearerFor must choose for the target.
    HubBearer whose;
};

class HubBearerOrigin : public ::testing::TestWithParam<BearerCase>
{
};

// Origins are scheme, host and port; the configured hub is https://api.example.org/hub.
TEST_P(HubBearerOrigin, PicksTheTokenOfTheTargetsOrigin)
{
    const BearerCase &c = GetParam();
    // An empty redirectTokenFor means no answer gave a token, and it is passed as nullopt.
    const std::optional<QUrl> tokenFor
        = *c.redirectTokenFor ? std::optional<QUrl>(QUrl(c.redirectTokenFor)) : std::nullopt;
    EXPECT_EQ(hubBearerFor(QUrl("https://api.example.org/hub"), tokenFor, QUrl(c.target)), c.whose) << c.target;
}

// The default port 443 and the letter case of the host don't change the origin, while another
// scheme or port does. A redirect token applies to any path on its own origin and wins over the
// own token there. The own token still applies on the configured origin when the redirect token is
// for elsewhere, and a third origin gets none.
INSTANTIATE_TEST_SUITE_P(Targets, HubBearerOrigin,
    ::testing::Values(BearerCase { "https://api.example.org/other?x=1", "", HubBearer::Own },
        BearerCase { "https://API.example.org:443/hub", "", HubBearer::Own },
        BearerCase { "http://api.example.org/hub", "", HubBearer::None },
        BearerCase { "https://api.example.org:8443/hub", "", HubBearer::None },
        BearerCase { "https://hub.example.net/h", "", HubBearer::None },
        BearerCase { "https://hub.example.net/h2", "https://hub.example.net/h", HubBearer::Redirect },
        BearerCase { "https://api.example.org/hub", "https://api.example.org/hub?t=1", HubBearer::Redirect },
        BearerCase { "https://api.example.org/hub", "https://hub.example.net/h", HubBearer::Own },
        BearerCase { "https://third.example.com/h", "https://hub.example.net/h", HubBearer::None }));

// The bearer token goes to the hub's own address only: an HTTP redirect of
// the negotiation is a failed start, and the other host sees nothing.
class HubHttpRedirect : public HubClientTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HubHttpRedirect, IsNotFollowed)
{
    HubTestServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    // The first negotiation is answered with the parameter's status and a Location pointing at the
    // other server's negotiate path, as a real redirect would be.
    HubTestServer::NegotiateScript moved;
    moved.status = GetParam();
    moved.body = QByteArray();
    moved.location = (elsewhere.hubUrl() + QStringLiteral("/negotiate?negotiateVersion=1")).toUtf8();
    server.queueNegotiate(moved);
    HubConnection hub(options());
    EXPECT_FALSE(runSync(hub.start()));
    // Exactly one negotiate shows that the client neither followed the redirect nor retried.
    EXPECT_EQ(server.negotiates().size(), 1);
    EXPECT_TRUE(elsewhere.negotiates().isEmpty());
    EXPECT_TRUE(elsewhere.sockets().empty());
    // The log keeps the status code, so the failure can be traced without the response.
    EXPECT_FALSE(lines.filter(QStringLiteral("Negotiation failed with status code %1.").arg(GetParam())).isEmpty())
        << lines.join('\n').toStdString();
}

// 302 may change the method on a redirect, while 307 and 308 must keep it; none of them is
// followed.
INSTANTIATE_TEST_SUITE_P(Statuses, HubHttpRedirect, ::testing::Values(302, 307, 308));

TEST_F(HubClientTest, ADrippingNegotiationEndsAtItsLimit)
{
    HubConnectionOptions o = options();
    // The limit covers the whole exchange: the answer keeps arriving piece by piece every 100 ms,
    // yet the start must end near 300 ms.
    o.negotiateTimeout = 300ms;
    HubTestServer::NegotiateScript slow;
    slow.dripMs = 100; // the whole answer would take many seconds
    server.queueNegotiate(slow);
    HubConnection hub(o);
    EXPECT_FALSE(runSync(hub.start()));
    EXPECT_FALSE(lines.filter(QStringLiteral("Negotiation timed out after 300 ms.")).isEmpty())
        << lines.join('\n').toStdString();
    // With no socket opened, the start ended at the negotiation.
    EXPECT_TRUE(server.sockets().empty());
}

// The negotiation's answer is a hub message too: one above 1 MiB ends the
// attempt before it is held whole.
TEST_F(HubClientTest, ANegotiationAnswerAboveTheCapEndsTheAttempt)
{
    // The padding alone is 2 MiB, twice the 1 MiB cap, while the rest is a valid Connect answer,
    // so only the size can fail it.
    QByteArray huge = R"({"negotiateVersion":1,"connectionId":"cid","connectionToken":"tok","padding":")";
    huge += QByteArray(2 * 1024 * 1024, 'x') + R"(","availableTransports":[{"transport":"WebSockets",)"
        + R"("transferFormats":["Text"]}]})";
    server.queueNegotiate({ 200, huge, false });
    HubConnection hub(options());
    EXPECT_FALSE(runSync(hub.start()));
    EXPECT_FALSE(lines.filter(QStringLiteral("larger than 1 MiB")).isEmpty()) << lines.join('\n').toStdString();
    // The attempt ended before any WebSocket was opened.
    EXPECT_TRUE(server.sockets().empty());
}

// ---- Start-up failures: each ends the start, and nothing retries it ----

enum class StartFault {
    // Each fault ends the start at a different step: an unreachable server, HTTP error statuses,
    // an error body, no WebSockets transport, truncated JSON, a negotiation that never answers, a
    // handshake error, no handshake reply, and a URL without a scheme.
    Refused,
    Status500,
    Status401,
    ErrorBody,
    NoWebSockets,
    Malformed,
    NegotiateHangs,
    HandshakeError,
    HandshakeSilent,
    NoScheme
};

class HubStartFailure : public HubClientTest, public ::testing::WithParamInterface<StartFault>
{
};

TEST_P(HubStartFailure, FailsOnceAndIsNotRetried)
{
    HubConnectionOptions o = options();
    // Both timeouts are short, so the hanging and silent cases fail within 300 ms.
    o.negotiateTimeout = 300ms;
    o.handshakeTimeout = 300ms;
    switch (GetParam()) {
    case StartFault::Refused:
        server.suspend();
        break;
    case StartFault::Status500:
        server.queueNegotiate({ 500, QByteArray(), false });
        break;
    case StartFault::Status401:
        server.queueNegotiate({ 401, QByteArray(), false });
        break;
    case StartFault::ErrorBody:
        server.queueNegotiate({ 200, R"({"error":"Unauthorized"})", false });
        break;
    case StartFault::NoWebSockets:
        server.queueNegotiate({ 200,
            R"({"negotiateVersion":1,"connectionId":"a","connectionToken":"b","availableTransports":[]})", false });
        break;
    case StartFault::Malformed:
        server.queueNegotiate({ 200, "{\"negotiateVersion\":", false });
        break;
    case StartFault::NegotiateHangs:
        server.queueNegotiate({ 200, std::nullopt, true });
        break;
    case StartFault::HandshakeError:
        // The server answers the handshake with an error object, which handshakeError refuses.
        server.handshakeReply = QStringLiteral("{\"error\":\"Requested protocol 'json' is not available.\"}");
        break;
    case StartFault::HandshakeSilent:
        // With no reply set, the server stays silent after the handshake, so only handshakeTimeout
        // ends the start.
        server.handshakeReply.reset();
        break;
    case StartFault::NoScheme:
        // Cuts off the scheme, leaving host, port and path, which is not an http or https address.
        o.url = server.hubUrl().mid(QStringLiteral("http://").size());
        break;
    }
    HubConnection hub(o);
    // closed is watched because a failed start must not count as the close of a connection.
    QSignalSpy closed(&hub, &HubConnection::closed);
    EXPECT_FALSE(runSync(hub.start()));
    EXPECT_EQ(hub.state(), HubConnection::State::Disconnected);
    // Exactly one failure line: more would mean the start was tried again or reported twice.
    EXPECT_TRUE(lines.filter(QStringLiteral("Failed to start the connection: ")).size() == 1)
        << lines.join('\n').toStdString();

    // The counters are taken after the failure, so the wait below shows whether a later attempt
    // fetched a token or negotiated.
    const int calls = tokenCalls;
    const auto negotiates = server.negotiates().size();
    waitOutReconnectDelays(o);
    EXPECT_EQ(tokenCalls, calls);
    EXPECT_EQ(server.negotiates().size(), negotiates);
    EXPECT_EQ(hub.state(), HubConnection::State::Disconnected);
    EXPECT_EQ(closed.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HubStartFailure,
    ::testing::Values(StartFault::Refused, StartFault::Status500, StartFault::Status401, StartFault::ErrorBody,
        StartFault::NoWebSockets, StartFault::Malformed, StartFault::NegotiateHangs, StartFault::HandshakeError,
        StartFault::HandshakeSilent, StartFault::NoScheme));

// ---- Invocations ----

TEST_F(HubClientTest, SyncNowIsMatchedWithoutRegardToCaseAndArgumentsArePassedOn)
{
    auto hub = connected(options());
    // Method names are matched without regard to case, so three of these four invocations reach
    // the SyncNow handler.
    server.sendInvocation(QStringLiteral("syncnow"));
    server.sendInvocation(QStringLiteral("SYNCNOW"), QJsonArray { 1, QStringLiteral("x") });
    server.sendInvocation(QStringLiteral("SomethingElse"));
    server.sendInvocation(QStringLiteral("SyncNow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncNow.size() >= 3; }, 5000));
    EXPECT_EQ(syncNow[1], (QJsonArray { 1, QStringLiteral("x") }));
    // The unknown name is logged in lower case.
    EXPECT_FALSE(lines.filter(QStringLiteral("No client method with the name 'somethingelse' found.")).isEmpty());
    // An invocation waiting for a result is answered only after everything sent before it has been handled.
    server.sendInvocation(QStringLiteral("RoundTrip"), {}, QStringLiteral("1"));
    // RoundTrip has no handler, yet it gets a Completion because it carries invocation id 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.recordsOfType(HubProtocol::Completion) == 1; }, 5000));
    // Still 3: the Completion came only after every earlier invocation had been handled.
    EXPECT_EQ(syncNow.size(), 3);
}

TEST_F(HubClientTest, InvocationWaitingForAResultIsAnsweredWithACompletion)
{
    auto hub = connected(options());
    // The id "42" makes this an invocation waiting for a result; the client runs the handler and
    // answers with one Completion record.
    server.sendInvocation(QStringLiteral("SyncNow"), {}, QStringLiteral("42"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.recordsOfType(HubProtocol::Completion) == 1; }, 5000));
    EXPECT_EQ(syncNow.size(), 1);
}

// ---- Keep-alive and server timeout ----

TEST_F(HubClientTest, ClientSendsPingsWhileIdle)
{
    HubConnectionOptions o = options();
    // A 30 ms interval makes two pings arrive quickly while the server sends nothing.
    o.keepAliveInterval = 30ms;
    auto hub = connected(o);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.recordsOfType(HubProtocol::Ping) >= 2; }, 5000));
}

class HubServerTimeout : public HubClientTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HubServerTimeout, ServerPingsKeepTheConnectionAndSilenceEndsIt)
{
    const bool serverPings = GetParam();
    HubConnectionOptions o = options();
    // A 400 ms server timeout; pings every 40 ms stay well inside it.
    o.serverTimeout = 400ms;
    auto hub = connected(o);
    QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] { server.sendPing(); });
    if (serverPings) {
        pinger.start(40);
        // Nothing marks a timeout that never comes: three of them pass while the pings flow, and a margin.
        QTest::qWait(int((3 * o.serverTimeout + 300ms).count()));
        EXPECT_EQ(reconnecting.count(), 0);
        EXPECT_EQ(server.negotiates().size(), 1);
        EXPECT_EQ(hub->state(), HubConnection::State::Connected);
    } else {
        // Without pings the timeout fires, the client reports reconnecting, and it negotiates
        // again.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return reconnecting.count() >= 1 && server.negotiates().size() >= 2; }, 5000));
        // The first argument of the reconnecting signal carries the reason.
        EXPECT_TRUE(reconnecting.first().first().toString().contains(QStringLiteral("Server timeout")));
        EXPECT_GE(server.negotiates().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HubServerTimeout, ::testing::Bool());

// ---- Close messages ----

struct CloseCase
{
    // Error text of the close message, expected back from closed when the connection ends for
    // good.
    QString error;
    // nullopt leaves allowReconnect out of the message, and the first case expects that handled
    // like false.
    std::optional<bool> allowReconnect;
    // Whether the client must come back instead of closing.
    bool reconnects;
};

class HubCloseMessage : public HubClientTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(HubCloseMessage, ClosesForGoodUnlessReconnectIsAllowed)
{
    auto hub = connected(options());
    QSignalSpy closed(hub.get(), &HubConnection::closed);
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    server.sendClose(GetParam().error, GetParam().allowReconnect);
    if (GetParam().reconnects) {
        ASSERT_TRUE(reconnected.wait(5000));
        EXPECT_EQ(server.negotiates().size(), 2);
        EXPECT_EQ(hub->state(), HubConnection::State::Connected);
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
        EXPECT_EQ(closed.first().first().toString(), GetParam().error);
        EXPECT_EQ(hub->state(), HubConnection::State::Disconnected);
        // With the fixture's delays, any reconnect would have negotiated again by the end of this
        // wait.
        waitOutReconnectDelays(options());
        EXPECT_EQ(server.negotiates().size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HubCloseMessage,
    ::testing::Values(CloseCase { QStringLiteral("Server is shutting down."), std::nullopt, false },
        CloseCase { QString(), false, false }, CloseCase { QStringLiteral("Restarting"), true, true },
        CloseCase { QString(), true, true }));

// ---- Reconnect after a lost connection ----

enum class Outage { Refused, Status503 };

struct ReconnectCase
{
    // How the link fails: the server refuses connections, or the sockets are dropped and the
    // negotiations answered with 503.
    Outage outage;
    // Which reconnect attempt succeeds, counting from 1.
    int backOnAttempt;
};

class HubReconnect : public HubClientTest, public ::testing::WithParamInterface<ReconnectCase>
{
};

TEST_P(HubReconnect, DroppedConnectionComesBackWithAFreshToken)
{
    const int k = GetParam().backOnAttempt;
    auto hub = connected(options());
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    // Two tokens per connection (negotiate, WebSocket); a failed attempt stops after its negotiate.
    const int backAt = 2 + k;
    // With k = 2, the first attempt fetches token 3 and fails. The second fetches token 4, the
    // server resumes, and the socket takes token 5.
    if (GetParam().outage == Outage::Refused) {
        // Resumes exactly when the successful attempt fetches its negotiate token, so every
        // earlier attempt fails.
        onToken = [&](int n) {
            if (n == backAt)
                server.resume();
        };
        server.suspend();
    } else {
        // The first k - 1 negotiations after the drop get 503, and the k-th gets the usual answer.
        server.queueNegotiate({ 503, QByteArray(), false }, k - 1);
        server.dropSockets();
    }
    ASSERT_TRUE(reconnected.wait(10000)) << lines.join('\n').toStdString();
    EXPECT_EQ(hub->state(), HubConnection::State::Connected);
    // backAt + 1 calls in all: the last one is the new WebSocket's token.
    EXPECT_EQ(tokenCalls, backAt + 1);
    EXPECT_EQ(server.negotiates().last().authorization,
        QByteArrayLiteral("Bearer secret-token-") + QByteArray::number(backAt));
    EXPECT_EQ(server.sockets().back()->authorization,
        QByteArrayLiteral("Bearer secret-token-") + QByteArray::number(backAt + 1));
    // Each failed attempt logs one line, so there are k - 1 of them.
    EXPECT_EQ(lines.filter(QStringLiteral("Reconnect attempt failed")).size(), k - 1);

    // A handler registered before the loss still fires on the new connection.
    server.sendInvocation(QStringLiteral("SyncNow"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return syncNow.size() == 1; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Cases, HubReconnect,
    ::testing::Values(ReconnectCase { Outage::Refused, 2 }, ReconnectCase { Outage::Refused, 3 },
        ReconnectCase { Outage::Status503, 1 }, ReconnectCase { Outage::Status503, 2 },
        ReconnectCase { Outage::Status503, 3 }));

// A hub message is small (an invocation, a ping, a close): one above 1 MiB,
// whether in one WebSocket message or spread over several, is never read
// whole nor acted on; the connection closes and comes back as after a loss.
enum class BigMessage { OneMessage, SpreadOverMessages, UnderTheCap };

struct BigMessageCase
{
    const char *name;
    BigMessage shape;
    // Length of the single string argument, before the JSON around it.
    qsizetype argumentBytes;
};

void PrintTo(const BigMessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class HubMessageSize : public HubClientTest, public ::testing::WithParamInterface<BigMessageCase>
{
};

TEST_P(HubMessageSize, AboveTheCapClosesAndReconnects)
{
    const BigMessageCase &c = GetParam();
    auto hub = connected(options());
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    const QJsonObject invocation { { QStringLiteral("type"), 1 },
        { QStringLiteral("target"), QStringLiteral("SyncNow") },
        { QStringLiteral("arguments"), QJsonArray { QString(c.argumentBytes, QLatin1Char('x')) } } };
    const QString record = QString::fromUtf8(QJsonDocument(invocation).toJson(QJsonDocument::Compact));
    if (c.shape == BigMessage::SpreadOverMessages) {
        // Each piece is a third of the record plus one, so at most three sends cover it. The
        // separator goes last on its own, so the record is complete only after all the pieces.
        const qsizetype piece = record.size() / 3 + 1;
        for (qsizetype at = 0; at < record.size(); at += piece)
            server.sendText(record.mid(at, piece));
        server.sendText(RS);
    } else {
        server.sendRecord(record);
    }

    // 900 KiB stays under 1 MiB even with the JSON around it, so it is handled normally and the
    // link stays up.
    if (c.shape == BigMessage::UnderTheCap) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return syncNow.size() == 1; }, 5000));
        EXPECT_EQ(reconnected.count(), 0);
        return;
    }
    ASSERT_TRUE(reconnected.wait(5000)) << lines.join('\n').toStdString();
    // The oversized invocation's handler never ran.
    EXPECT_TRUE(syncNow.isEmpty());
    // Two negotiations: the first connection and the one after the close.
    EXPECT_EQ(server.negotiates().size(), 2);
    // The new connection is acted on as usual.
    server.sendInvocation(QStringLiteral("SyncNow"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return syncNow.size() == 1; }, 5000));
}

// 2 MiB in one message, 1.5 MiB spread over three, and 900 KiB under the cap.
INSTANTIATE_TEST_SUITE_P(Cases, HubMessageSize,
    ::testing::Values(BigMessageCase { "OneMessage", BigMessage::OneMessage, 2 * 1024 * 1024 },
        BigMessageCase { "SpreadOverMessages", BigMessage::SpreadOverMessages, 1536 * 1024 },
        BigMessageCase { "UnderTheCap", BigMessage::UnderTheCap, 900 * 1024 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubClientTest, AfterFourFailedAttemptsTheConnectionIsClosedForGood)
{
    auto hub = connected(options());
    QSignalSpy closed(hub.get(), &HubConnection::closed);
    server.suspend();
    // With the fixture's four delays, there are four reconnect attempts. Each fetches one token
    // and fails, so 2 + 4 = 6 calls, and then closed fires once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 10000));
    EXPECT_EQ(hub->state(), HubConnection::State::Disconnected);
    EXPECT_EQ(tokenCalls, 2 + 4);
    EXPECT_EQ(lines.filter(QStringLiteral("Reconnect attempt failed")).size(), 4);
    EXPECT_EQ(lines.filter(QStringLiteral("Reconnect retries have been exhausted after 4 failed attempts")).size(), 1);

    // Resuming after the close must start nothing: the token count stays 6, and the server saw
    // only the first negotiation.
    server.resume();
    waitOutReconnectDelays(options());
    EXPECT_EQ(tokenCalls, 6);
    EXPECT_EQ(server.negotiates().size(), 1);
}

TEST_F(HubClientTest, ReconnectsAfterEachLossAnew)
{
    auto hub = connected(options());
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    // Each loss starts a fresh reconnect cycle, so the second drop is handled like the first.
    for (int i = 1; i <= 2; ++i) {
        server.dropSockets();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reconnected.count() == i; }, 5000));
    }
    // One initial negotiation plus one per reconnect.
    EXPECT_EQ(server.negotiates().size(), 3);
}

TEST_F(HubClientTest, StopEndsAPendingReconnect)
{
    HubConnectionOptions o = options();
    // A single attempt 200 ms after the loss leaves time to stop during the wait.
    o.reconnectDelays = { 200ms };
    auto hub = connected(o);
    QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
    server.dropSockets();
    ASSERT_TRUE(reconnecting.wait(5000));
    // stop during the delay must cancel the pending attempt, so no second negotiation follows.
    hub->stop();
    EXPECT_EQ(hub->state(), HubConnection::State::Disconnected);
    waitOutReconnectDelays(o);
    EXPECT_EQ(server.negotiates().size(), 1);
}

TEST_F(HubClientTest, DestroyedWhileNegotiatingIsSafe)
{
    // The negotiation never answers, which holds start inside its request.
    server.queueNegotiate({ 200, std::nullopt, true });
    auto hub = std::make_unique<HubConnection>(options());
    bool ended = false;
    // The task is taken before the hub is destroyed, so it outlives the object that created it.
    auto task = hub->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.negotiates().size() == 1; }, 5000));
    // The hub is destroyed while negotiating, and the pending start must still finish.
    hub.reset();
    // A wrapper coroutine awaits the orphaned task and records that it ended, and runSync drives
    // it.
    runSync([](QCoro::Task<bool> t, bool &done) -> QCoro::Task<void> {
        co_await t;
        done = true;
    }(std::move(task), ended));
    EXPECT_TRUE(ended);
}

TEST_F(HubClientTest, NoSecretInAnyLogLine)
{
    auto hub = connected(options());
    server.dropSockets();
    // Waiting for a reconnect puts the start, loss and reconnect paths into the log before it is
    // checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hub->state() == HubConnection::State::Connected && server.negotiates().size() == 2; }, 5000));
    // No line may hold a bearer token, the connection token raw or percent-encoded, or the text
    // connection-id.
    for (const QString &line : std::as_const(lines)) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-token"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("conn+tok"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("conn%2Btok"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("connection-id"))) << line.toStdString();
    }
}

} // namespace
