#include "api/api_manager.h"
#include "api/endpoints/import_calls.h"
#include "api_test_fixture.h"
#include "support/run_sync.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QWebSocket>

// The stand-in's own behaviour that other layers' tests rely on.

TEST_F(ApiServerTest, ChecksBearerAndApiVersion)
{
    server.setCheckAuth(true);
    server.setAccount("amy", "pw", "T1", "2031-01-01T00:00:00");
    server.setData("/api/client", QJsonArray { QJsonObject { { "clientId", 1 } } });
    EXPECT_EQ(runSync(ApiGetClientsCall::call("T1")).statusCode, 200);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("wrong")).statusCode, 401);
    const ApiCallResponse noVersion = runSync(ApiManager::instance().makeApiCall(
        "X", server.root() + "/api/client", ApiCallType::GET, { { "Authorization", "Bearer T1" } }, {}));
    EXPECT_EQ(noVersion.statusCode, 400);
}

TEST_F(ApiServerTest, PagesPersons)
{
    server.setPersonPageSize(2);
    server.setData("/api/person",
        QJsonArray {
            QJsonObject { { "personId", 1 } }, QJsonObject { { "personId", 2 } }, QJsonObject { { "personId", 3 } } });
    const auto page1 = runSync(ApiGetPersonCall::call("t", "?personroles=499423&page=1"));
    const auto page2 = runSync(ApiGetPersonCall::call("t", "?personroles=499423&page=2"));
    ASSERT_TRUE(page1.jsonBody && page2.jsonBody);
    EXPECT_EQ(page1.jsonBody->toArray().size(), 2);
    EXPECT_EQ(page2.jsonBody->toArray().size(), 1);
}

TEST_F(ApiServerTest, ScriptsByCallNumber)
{
    server.script("GET", "/api/client", ScriptedReply::withStatus(503), 2);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 200);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 503);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 200);
}

TEST_F(ApiServerTest, QueryIsRecordedExactlyAsSent)
{
    // QUrl would rewrite %7e to ~; the recorded query must not.
    const QUrl url = QUrl::fromEncoded(QByteArray(server.root().toLatin1()) + "/api/x?a=%7e&b=%2f+1");
    runSync(ApiManager::instance().makeApiCall("X", url.toString(QUrl::FullyEncoded), ApiCallType::GET, {}, {}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].rawQuery, url.query(QUrl::FullyEncoded).toLatin1());
}

namespace {
QCoro::Task<QString> echoOnce(QString url)
{
    QWebSocket ws;
    ws.open(QUrl(url));
    co_await qCoro(&ws, &QWebSocket::connected, std::chrono::seconds(5));
    ws.sendTextMessage("ping");
    const auto reply = co_await qCoro(&ws, &QWebSocket::textMessageReceived, std::chrono::seconds(5));
    co_return reply.value_or(QString());
}
} // namespace

TEST_F(ApiServerTest, WebSocketRouteHandsOverSockets)
{
    QByteArray seenQuery;
    server.setWebSocketRoute("/attendanceAppHub", [&](QWebSocket *socket, const RecordedRequest &upgrade) {
        seenQuery = upgrade.rawQuery;
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
            [socket](const QString &m) { socket->sendTextMessage(m + "-pong"); });
    });
    const ApiCallResponse negotiate = runSync(ApiManager::instance().makeApiCall(
        "N", server.root() + "/attendanceAppHub/negotiate?negotiateVersion=1", ApiCallType::POST, {}, {}));
    ASSERT_EQ(negotiate.statusCode, 200);
    ASSERT_TRUE(negotiate.jsonBody && negotiate.jsonBody->isObject());
    const QString id = negotiate.jsonBody->toObject().value("connectionToken").toString();
    QString ws = server.root();
    ws.replace("http://", "ws://");
    EXPECT_EQ(runSync(echoOnce(ws + "/attendanceAppHub?id=" + id)), "ping-pong");
    EXPECT_EQ(seenQuery, "id=" + id.toLatin1());
}
