/*
 * Tests the test server's own behaviour that other tests rely on: token and api-version checking,
 * person paging, replies scripted by call number, queries recorded byte for byte, WebSocket
 * routes, the push hub, data files, and uploads applied to what later downloads serve. Each test
 * drives the server through the app's endpoint calls or ApiManager::makeApiCall, runs the
 * coroutines to completion with runSync, and inspects the answers and server.requests(), which
 * lists the requests in arrival order. A closing table settles which upload outcomes change the
 * served data.
 */
#include "api/api_manager.h"
#include "api/endpoints/import_calls.h"
#include "api/endpoints/multipart_calls.h"
#include "api/endpoints/upload_calls.h"
#include "api/records/api_records.h"
#include "api_test_fixture.h"
#include "support/run_sync.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>

// The stand-in's own behaviour that other layers' tests rely on.

TEST_F(ApiServerTest, ChecksBearerAndApiVersion)
{
    // With auth checking on, only the account's token passes: T1 gets 200 and any other bearer
    // gets 401.
    server.setCheckAuth(true);
    server.setAccount("amy", "pw", "T1", "2031-01-01T00:00:00");
    server.setData("/api/client", QJsonArray { QJsonObject { { "clientId", 1 } } });
    EXPECT_EQ(runSync(ApiGetClientsCall::call("T1")).statusCode, 200);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("wrong")).statusCode, 401);
    // A bare makeApiCall with the right bearer but no api-version header gets 400, so the endpoint
    // classes must send that header; served() below adds it by hand.
    const ApiCallResponse noVersion = runSync(ApiManager::instance().makeApiCall(
        "X", server.root() + "/api/client", ApiCallType::GET, { { "Authorization", "Bearer T1" } }, {}));
    EXPECT_EQ(noVersion.statusCode, 400);
}

TEST_F(ApiServerTest, PagesPersons)
{
    // With a page size of 2, three persons split into 2 on page 1 and 1 on page 2.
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
    // The trailing 2 scripts only the second GET of /api/client, so the first and third calls
    // still get the normal 200.
    server.script("GET", "/api/client", ScriptedReply::withStatus(503), 2);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 200);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 503);
    EXPECT_EQ(runSync(ApiGetClientsCall::call("t")).statusCode, 200);
}

TEST_F(ApiServerTest, QueryIsRecordedExactlyAsSent)
{
    // QUrl would rewrite %7e to ~; the recorded query must not.
    const QUrl url = QUrl::fromEncoded(QByteArray(server.root().toLatin1()) + "/api/x?a=%7e&b=%2f+1");
    // The fully encoded form is sent so the escapes reach the server as written.
    runSync(ApiManager::instance().makeApiCall("X", url.toString(QUrl::FullyEncoded), ApiCallType::GET, {}, {}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].rawQuery, url.query(QUrl::FullyEncoded).toLatin1());
}

namespace {
// Opens a socket, sends ping and returns the first text reply, or an empty string if nothing
// arrives within five seconds.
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
    // The handler receives each upgraded socket together with the recorded upgrade request. It
    // keeps the raw query and echoes each text back with -pong appended. The echo's connection
    // uses the socket as context, so it ends with the socket.
    server.setWebSocketRoute("/attendanceAppHub", [&](QWebSocket *socket, const RecordedRequest &upgrade) {
        seenQuery = upgrade.rawQuery;
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
            [socket](const QString &m) { socket->sendTextMessage(m + "-pong"); });
    });
    const ApiCallResponse negotiate = runSync(ApiManager::instance().makeApiCall(
        "N", server.root() + "/attendanceAppHub/negotiate?negotiateVersion=1", ApiCallType::POST, {}, {}));
    ASSERT_EQ(negotiate.statusCode, 200);
    ASSERT_TRUE(negotiate.jsonBody && negotiate.jsonBody->isObject());
    // The connectionToken from negotiate becomes the id in the WebSocket URL, and the handler must
    // see exactly that query.
    const QString id = negotiate.jsonBody->toObject().value("connectionToken").toString();
    QString ws = server.root();
    ws.replace("http://", "ws://");
    EXPECT_EQ(runSync(echoOnce(ws + "/attendanceAppHub?id=" + id)), "ping-pong");
    EXPECT_EQ(seenQuery, "id=" + id.toLatin1());
}

// ---- the push hub on the stand-in's own port

namespace {
// Ends every hub frame: the handshake in each direction and each invocation carry it last.
constexpr char kSeparator = 0x1e;

// Negotiates, opens the WebSocket, shakes hands and waits for the first hub
// message after `push` has run; the text received, empty on a timeout.
QCoro::Task<QString> hubMessageAfter(QString root, QString connectionToken, std::function<void()> push)
{
    QWebSocket ws;
    // The token is percent-encoded for the query, and the recorded GET is expected to carry the
    // encoded form.
    QString address = root + "/attendanceAppHub?id=" + QString::fromLatin1(QUrl::toPercentEncoding(connectionToken));
    address.replace("http://", "ws://");
    ws.open(QUrl(address));
    if (!co_await qCoro(&ws, &QWebSocket::connected, std::chrono::seconds(5)))
        co_return QString();
    ws.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kSeparator));
    const auto handshake = co_await qCoro(&ws, &QWebSocket::textMessageReceived, std::chrono::seconds(5));
    // The server must answer the handshake with an empty JSON object followed by the separator.
    // Any other reply is returned with a prefix so it shows up in the failing comparison.
    if (handshake.value_or(QString()) != QStringLiteral("{}") + QChar(kSeparator))
        co_return QStringLiteral("bad handshake: ") + handshake.value_or(QString());
    // Runs only after the handshake, so the server already counts this socket when the push is
    // sent.
    push();
    const auto message = co_await qCoro(&ws, &QWebSocket::textMessageReceived, std::chrono::seconds(5));
    co_return message.value_or(QString());
}
} // namespace

TEST_F(ApiServerTest, PushHubNegotiatesShakesHandsAndSendsSyncNow)
{
    server.enablePushHub();
    // With no client connected, the push reaches nobody and reports 0.
    EXPECT_EQ(server.sendSyncNow(), 0) << "nobody connected yet";
    const ApiCallResponse negotiate = runSync(
        ApiManager::instance().makeApiCall("N", server.root() + "/attendanceAppHub/negotiate?negotiateVersion=1",
            ApiCallType::POST, { { "Authorization", "Bearer T1" } }, {}));
    ASSERT_EQ(negotiate.statusCode, 200);
    ASSERT_TRUE(negotiate.jsonBody && negotiate.jsonBody->isObject());
    const QJsonObject answer = negotiate.jsonBody->toObject();
    EXPECT_EQ(answer.value("negotiateVersion").toInt(), 1);
    const QString token = answer.value("connectionToken").toString();
    ASSERT_FALSE(token.isEmpty());

    int sent = -1;
    const QString message = runSync(hubMessageAfter(server.root(), token, [&] { sent = server.sendSyncNow(); }));
    EXPECT_EQ(sent, 1);
    // chopped(1) strips the trailing separator before parsing. The frame must have type 1, target
    // SyncNow and an empty arguments array.
    const QJsonObject invocation = QJsonDocument::fromJson(message.chopped(1).toUtf8()).object();
    EXPECT_TRUE(message.endsWith(QChar(kSeparator)));
    EXPECT_EQ(invocation.value("type").toInt(), 1);
    EXPECT_EQ(invocation.value("target").toString(), "SyncNow");
    EXPECT_EQ(invocation.value("arguments").toArray().size(), 0);

    // The hub's requests are recorded in order with the others.
    ASSERT_EQ(server.requests().size(), 2);
    // Only the negotiate POST and the upgrade GET count as requests; frames sent over the socket
    // afterwards are not recorded.
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/attendanceAppHub/negotiate");
    EXPECT_EQ(server.requests()[0].rawQuery, "negotiateVersion=1");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer T1");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].path, "/attendanceAppHub");
    EXPECT_EQ(server.requests()[1].rawQuery, "id=" + QUrl::toPercentEncoding(token));
}

TEST_F(ApiServerTest, PushHubRequestsKeepTheRecordedLinesInStep)
{
    // Negotiate and an API call on one keep-alive connection: each is
    // recorded with its own request line.
    server.enablePushHub();
    server.setData("/api/client", QJsonArray { QJsonObject { { "clientId", 1 } } });
    runSync(ApiManager::instance().makeApiCall(
        "N", server.root() + "/attendanceAppHub/negotiate?negotiateVersion=1", ApiCallType::POST, {}, {}));
    runSync(ApiGetClientsCall::call("t"));
    runSync(ApiGetAgreementsCall::call("t", "?editedsince=2026-03-05T14:07:31"));
    // Three calls give three records: the API calls after negotiate keep their own path and query,
    // with an empty raw query when none was sent.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[1].path, "/api/client");
    EXPECT_EQ(server.requests()[1].rawQuery, "");
    EXPECT_EQ(server.requests()[2].path, "/api/agreement");
    EXPECT_EQ(server.requests()[2].rawQuery, "editedsince=2026-03-05T14:07:31");
}

TEST_F(ApiServerTest, SyncNowControlRouteAnswersHowManyWereAsked)
{
    server.enablePushHub();
    // POSTing the control route makes the server push SyncNow and answer how many clients it
    // reached; none are connected here, so sent is 0.
    const ApiCallResponse r = runSync(
        ApiManager::instance().makeApiCall("C", server.root() + "/stand-in/syncnow", ApiCallType::POST, {}, {}));
    ASSERT_EQ(r.statusCode, 200);
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isObject());
    EXPECT_EQ(r.jsonBody->toObject().value("sent").toInt(), 0);
}

TEST_F(ApiServerTest, ServesAJsonDataFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // data.json maps an endpoint path to the array it serves, while bad.json is valid JSON but an
    // array rather than such an object.
    QFile good(dir.filePath("data.json"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(R"({"/api/client": [{"clientId": 4, "clientName": "Dojo"}]})");
    good.close();
    QFile bad(dir.filePath("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[1, 2]");
    bad.close();

    QString problem;
    // A rejected file fills problem, and a missing file is also refused, before the good file
    // loads.
    EXPECT_FALSE(server.loadDataFile(dir.filePath("bad.json"), &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(server.loadDataFile(dir.filePath("missing.json"), &problem));
    ASSERT_TRUE(server.loadDataFile(dir.filePath("data.json"), &problem)) << problem.toStdString();
    const ApiCallResponse r = runSync(ApiGetClientsCall::call("t"));
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isArray());
    EXPECT_EQ(r.jsonBody->toArray().at(0).toObject().value("clientName").toString(), "Dojo");
}

// ---- accepted uploads change what the downloads serve (when asked to)

namespace {
// GETs the path from the environment's API root with the api-version header. It returns an empty
// array when the answer has no array body, so size checks fail instead of reading a missing body.
QJsonArray served(const QString &path)
{
    const ApiCallResponse r = runSync(ApiManager::instance().makeApiCall(
        "G", FFDevEnvironmentValues::instance().ApiRoot + path, ApiCallType::GET, { { "api-version", "2.0" } }, {}));
    return r.jsonBody && r.jsonBody->isArray() ? r.jsonBody->toArray() : QJsonArray();
}
} // namespace

TEST_F(ApiServerTest, AcceptedUploadsAreServedBackWhenApplied)
{
    // Uploads change the served data only while this is on, as the OffByDefault row of the table
    // below shows.
    server.setApplyUploads(true);
    server.setData("/api/person", QJsonArray { QJsonObject { { "personId", 11 }, { "firstName", "Amy" } } });
    server.setData("/api/session/instances",
        QJsonArray { QJsonObject { { "clientId", 7 }, { "sessionId", 22 }, { "sessionName", "Trial class" },
            { "sessionLocationId", 4 }, { "sessionDate", "2026-03-05" }, { "startTime", "18:00:00" },
            { "endTime", "19:15:00" } } });
    // Two attendance uploads for the same person, session and day: the second replaces the first,
    // so a single attended record is served.
    runSync(ApiPutAttendanceCall::call(false, true, 11, "2026-03-05", 22, "t"));
    runSync(ApiPutAttendanceCall::call(true, true, 11, "2026-03-05", 22, "t"));
    // Posting the same session person twice still leaves one served entry.
    runSync(ApiPostSessionPersonCall::call(11, 22, "t"));
    runSync(ApiPostSessionPersonCall::call(11, 22, "t"));
    // The response body text is the new person's id, which is matched against the added record
    // below.
    const ApiCallResponse person = runSync(ApiPostPersonCall::call(7, std::nullopt, QString("bo@example.org"), "Bo", 1,
        "Lee", std::nullopt, true, false, true, 16, std::nullopt, std::nullopt, "t"));
    const ApiCallResponse appointment = runSync(ApiPostAppointmentCall::call(7, false, 11, "2026-03-05", 22, "t"));
    ASSERT_TRUE(appointment.jsonBody && appointment.jsonBody->isObject());
    const qint64 appointmentId = appointment.jsonBody->toObject().value("appointmentId").toInteger();
    // Sets the attendee status to 13 on the appointment just created, using the id its POST
    // answered with.
    runSync(ApiPatchAppointmentCall::call(appointmentId, 13, 11, "t"));
    runSync(ApiPostEmergencyContactCall::call("Bo Lee", "07000000000", 11, "Father", "t"));
    runSync(ApiPostMedicalConditionCall::call(5, 11, "t"));
    FFUploadedFile photo;
    photo.name = "face.jpg";
    // The bytes include CR LF and a line starting with two dashes; the download at the end must
    // return them unchanged.
    photo.bytes = QByteArray("\xff\xd8 jpeg bytes \r\n--not-a-boundary", 31);
    runSync(ApiPhotoCall::call(7, photo, 11, "t"));

    const QJsonArray attendance = served("/api/attendance?startdate=2026-03-01");
    ASSERT_EQ(attendance.size(), 1) << "the second upload of the same day replaced the first";
    EXPECT_TRUE(attendance[0].toObject().value("isAttended").toBool());
    EXPECT_EQ(served("/api/sessionperson"), (QJsonArray { QJsonObject { { "sessionId", 22 }, { "personId", 11 } } }));

    const QJsonArray people = served("/api/person?personroles=499423&page=1");
    ASSERT_EQ(people.size(), 2);
    // The added person follows the one set up beforehand. It carries the posted email and role,
    // has no phoneNumber key, and must still parse as ApiPersonStruct.
    const QJsonObject added = people[1].toObject();
    EXPECT_EQ(added.value("personId").toInteger(), person.bodyText().toLongLong());
    EXPECT_EQ(added.value("emailAddress").toString(), "bo@example.org");
    EXPECT_FALSE(added.contains("phoneNumber"));
    EXPECT_EQ(added.value("personRoles").toArray(), QJsonArray { 16 });
    EXPECT_NO_THROW(ApiPersonStruct::fromMap(added));

    const QJsonArray appointments = served("/api/appointment?startdate=2026-03-01");
    ASSERT_EQ(appointments.size(), 1);
    EXPECT_EQ(appointments.at(0)["attendees"][0]["status"].toInt(), 13);
    // As a real server keeps it: with its session's times, name and place.
    const ApiAppointmentStruct kept = ApiAppointmentStruct::fromMap(appointments.at(0).toObject());
    EXPECT_EQ(kept.startTime(), "18:00:00");
    EXPECT_EQ(kept.endTime(), "19:15:00");
    EXPECT_EQ(kept.appointmentName(), "Trial class");
    EXPECT_EQ(kept.locationId(), 4);
    EXPECT_EQ(kept.appointmentDate(), "2026-03-05");
    EXPECT_EQ(served("/api/emergencycontact").at(0)["relation"].toString(), "Father");
    EXPECT_EQ(served("/api/medicalcondition").at(0)["medicalConditionId"].toInt(), 5);

    // The photo upload sets person 11's portrait URL on this server, and fetching that URL returns
    // the uploaded bytes exactly.
    const QString url = people.at(0)["portraitImageUrl"].toString();
    EXPECT_EQ(url, server.root() + "/photos/11.jpg");
    const ApiCallResponse image = runSync(ApiManager::instance().makeApiCall("I", url, ApiCallType::GET, {}, {}));
    EXPECT_EQ(image.statusCode, 200);
    ASSERT_TRUE(image.httpResponse);
    EXPECT_EQ(image.httpResponse->bodyBytes, photo.bytes);
}

// One row of the table: whether uploads are applied, an optional scripted reply for the
// session-person POST, and whether /api/sessionperson should then serve one entry.
struct ApplyCase
{
    const char *name;
    bool apply;
    std::optional<ScriptedReply> reply;
    bool served;
};

void PrintTo(const ApplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandInApply : public ApiServerTest, public ::testing::WithParamInterface<ApplyCase>
{
};

TEST_P(StandInApply, OnlyAcceptedUploadsCount)
{
    server.setApplyUploads(GetParam().apply);
    if (GetParam().reply)
        server.script("POST", "/api/session/*/person", *GetParam().reply);
    InstallationSettings::instance().httpTimeoutSeconds = 1; // the hanging case waits for it
    runSync(ApiPostSessionPersonCall::call(11, 22, "t"));
    EXPECT_EQ(served("/api/sessionperson").size(), GetParam().served ? 1 : 0);
}

// An applied upload counts when the server committed it, even if the reply was dropped or the
// connection closed unanswered. A 400 refusal, a hanging reply, or applying left off leave nothing
// served.
INSTANTIATE_TEST_SUITE_P(Table, StandInApply,
    ::testing::Values(ApplyCase { "OffByDefault", false, std::nullopt, false },
        ApplyCase { "Accepted", true, std::nullopt, true },
        ApplyCase { "Refused", true, ScriptedReply::withStatus(400), false },
        ApplyCase { "CommittedThenDropped", true, ScriptedReply::dropped(), true },
        ApplyCase { "ClosedUnanswered", true, ScriptedReply::closedUnanswered(), true },
        ApplyCase { "Hanging", true, ScriptedReply::hanging(), false }),
    [](const auto &info) { return std::string(info.param.name); });
