/*
 * End-to-end checks of the call layer: each test scripts a reply on the fixture's `server`, makes
 * one call through ApiManager, and then checks both the ApiCallResponse and the requests the
 * server recorded. runSync turns each call into a response the test can check straight away, and
 * the script must be in place before the call is made. Failures that bring no HTTP answer
 * (refused, unresolvable, timed out, dropped or unanswered) come back as status -1. The server's
 * record of requests shows how many copies reached it, so the tests can confirm that a failed call
 * was not sent twice. Timeouts are driven by `InstallationSettings::httpTimeoutSeconds`, which the
 * timing tests lower to 1 s so they end quickly.
 */
#include "api/api_manager.h"
#include "api_test_fixture.h"
#include "core/param_forms.h"
#include "core/network_request.h"
#include "support/run_sync.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

// Sends a GET with no body; headers and params default to empty, and params end up in the query
// string (see ApiQueryParams).
ApiCallResponse get(const QString &url, ApiValueMap headers = {}, ApiValueMap params = {})
{
    return runSync(ApiManager::instance().makeApiCall("Test", url, ApiCallType::GET, headers, params));
}

// Sends a POST whose body is `body` marked as JSON, with no params; ApiJsonBody tests show this
// produces a UTF-8 body with a charset.
ApiCallResponse postJson(const QString &url, const QString &body, ApiValueMap headers = {})
{
    return runSync(
        ApiManager::instance().makeApiCall("Test", url, ApiCallType::POST, headers, {}, body, BodyType::JSON));
}

} // namespace

// ---- URL forming

TEST(ApiUrl, RootWithoutSchemeGetsHttps)
{
    // The https scheme is added only when the root has no scheme; a root that already has http or
    // https is kept exactly as given.
    EXPECT_EQ(ApiManager::withScheme("api.example.org/api/x"), "https://api.example.org/api/x");
    EXPECT_EQ(ApiManager::withScheme("http://api.example.org/x"), "http://api.example.org/x");
    EXPECT_EQ(ApiManager::withScheme("https://api.example.org/x"), "https://api.example.org/x");
}

TEST_F(ApiServerTest, RootWithoutSchemeIsReachedOverTls)
{
    // Plain HTTP server, TLS client: the handshake fails, so the call fails,
    // and no readable request arrives.
    const QString root = server.root().mid(QStringLiteral("http://").size());
    const ApiCallResponse r = get(root + "/api/client");
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(server.requestsTo("GET", "/api/client").isEmpty());
}

TEST_F(ApiServerTest, HttpRootIsUsedUnchanged)
{
    server.script("GET", "/api/client", ScriptedReply::withBody("[]"));
    EXPECT_EQ(get(server.root() + "/api/client").statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/client");
}

struct QueryCase
{
    // Path as passed to the call, possibly with a query of its own.
    const char *path;
    // Query the server should receive, exactly as the bytes arrive, with no decoding.
    const char *rawQuery;
};

class ApiQueryParams : public ApiServerTest, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(ApiQueryParams, AppendsEncodedParams)
{
    get(server.root() + GetParam().path, {}, { { "a", "x y" } });
    ASSERT_EQ(server.requests().size(), 1);
    // A query already on the path is kept first and the new pair is appended after '&', e.g.
    // "/api/x?b=1" gives "b=1&a=x%20y"; a space becomes %20, not '+'.
    EXPECT_EQ(server.requests()[0].rawQuery, GetParam().rawQuery);
}

INSTANTIATE_TEST_SUITE_P(Table, ApiQueryParams,
    ::testing::Values(QueryCase { "/api/x", "a=x%20y" }, QueryCase { "/api/x?b=1", "b=1&a=x%20y" }));

TEST(ApiQuery, UriComponentEncoding)
{
    // URI-component rules: the space, '+', '&', '=' and '/' are escaped, 'é' becomes its two UTF-8
    // bytes %C3%A9, and ~!*'() are left as they are. The number 5 is written as "5", and pairs are
    // joined with '&' in the order shown.
    EXPECT_EQ(ApiManager::asQueryParams({ { "k y", "a+b&c=d/é~!*'()" }, { "n", 5 } }),
        "k%20y=a%2Bb%26c%3Dd%2F%C3%A9~!*'()&n=5");
}

// ---- bodies and headers

TEST_F(ApiServerTest, JsonBodyGoesOutAsUtf8WithCharset)
{
    postJson(server.root() + "/api/x", "{\"a\": \"é\"}");
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &r = server.requests()[0];
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    // The 'é' goes out as UTF-8 bytes, matching the charset that is declared.
    EXPECT_EQ(r.body, QString("{\"a\": \"é\"}").toUtf8());
}

class ApiOwnContentType : public ApiServerTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ApiOwnContentType, CallersContentTypeWins)
{
    // GetParam() is the header name in one of three spellings, so the call's own Content-Type must
    // be found whatever the case.
    postJson(server.root() + "/api/x", "{}", { { GetParam(), "application/vnd.test+json" } });
    ASSERT_EQ(server.requests().size(), 1);
    // Only one Content-Type goes out, so the caller's header replaces the default rather than
    // being added next to it.
    EXPECT_EQ(server.requests()[0].headerCount("content-type"), 1);
    // The caller's type is kept, and the charset is still appended to it.
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/vnd.test+json; charset=utf-8");
}

INSTANTIATE_TEST_SUITE_P(Table, ApiOwnContentType, ::testing::Values("content-type", "Content-Type", "CONTENT-TYPE"));

class ApiHeaderInjection : public ApiServerTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(ApiHeaderInjection, LineBreaksAndNulInHeaderValuesAreRefused)
{
    // Every value in the table holds CR, LF or NUL, which could start a new header line if it were
    // sent.
    const ApiCallResponse r = get(server.root() + "/api/x", { { "AuthCode", GetParam() } });
    EXPECT_EQ(r.statusCode, -1);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_FALSE(r.error->contains(GetParam())) << "the refused value is not repeated in the error";
    // The call is refused before anything is sent, so the server sees no request at all.
    EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ApiHeaderInjection,
    ::testing::Values(
        QString("12\r\nX-Evil: 1"), QString("12\nX"), QString("12\rX"), QString("12") + QChar(0) + QString("3")));

// ---- answers

struct StatusCase
{
    int status;
};

class ApiStatusMapping : public ApiServerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ApiStatusMapping, StatusAndBodyAreKept)
{
    server.script("GET", "/api/x", ScriptedReply::withStatus(GetParam(), "{\"message\":\"m\"}"));
    const ApiCallResponse r = get(server.root() + "/api/x");
    EXPECT_EQ(r.statusCode, GetParam());
    // succeeded() is true only for 200 to 299 inclusive; 299 and 400 in the table test both edges.
    EXPECT_EQ(r.succeeded(), GetParam() >= 200 && GetParam() <= 299);
    // Error statuses still carry their decoded body, and no error text, because an HTTP answer did
    // arrive.
    ASSERT_TRUE(r.jsonBody.has_value());
    EXPECT_EQ(r.jsonBody->toObject().value("message").toString(), "m");
    EXPECT_FALSE(r.error.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, ApiStatusMapping, ::testing::Values(200, 201, 299, 400, 401, 403, 404, 422, 500, 503));

TEST_F(ApiServerTest, BareNumberBodyDecodesAndStaysReadableAsText)
{
    server.script("POST", "/api/person", ScriptedReply::withBody("12345"));
    const ApiCallResponse r = postJson(server.root() + "/api/person", "{}");
    ASSERT_TRUE(r.jsonBody.has_value());
    EXPECT_EQ(r.jsonBody->toInteger(), 12345);
    // A bare JSON number is valid JSON on its own, and bodyText() still gives the raw text.
    EXPECT_EQ(r.bodyText(), "12345");
}

struct BodyCase
{
    QByteArray contentType;
    QByteArray body;
    bool decodes;
};

void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.contentType.constData() << " " << c.body.toHex().constData();
}

class ApiBodyDecoding : public ApiServerTest, public ::testing::WithParamInterface<BodyCase>
{
};

TEST_P(ApiBodyDecoding, JsonBodyOnlyWhenTheTextIsJson)
{
    ScriptedReply reply = ScriptedReply::withBody(GetParam().body);
    reply.contentType = GetParam().contentType;
    server.script("GET", "/api/x", reply);
    const ApiCallResponse r = get(server.root() + "/api/x");
    EXPECT_EQ(r.statusCode, 200);
    // The content type does not decide this; the text does. An empty body or "1 2" does not decode
    // even as application/json, bytes that are not UTF-8 do not decode under application/json, but
    // text/plain "\"\xe9\"" does decode.
    EXPECT_EQ(r.jsonBody.has_value(), GetParam().decodes);
}

INSTANTIATE_TEST_SUITE_P(Table, ApiBodyDecoding,
    ::testing::Values(BodyCase { "application/json", "", false }, BodyCase { "text/html", "<html></html>", false },
        BodyCase { "text/plain", "done", false }, BodyCase { "application/json", "[1,2]", true },
        BodyCase { "application/json", "1 2", false },
        BodyCase { "application/json", "\"\xff\xfe\"", false }, // not UTF-8
        BodyCase { "text/plain", "\"\xe9\"", true }, // Latin-1 without a charset
        BodyCase { "application/json", "{\"a\":1}", true }));

TEST_F(ApiServerTest, Latin1BodyWithoutCharset)
{
    ScriptedReply reply = ScriptedReply::withBody("\"caf\xe9\"");
    // text/plain without a charset, so the 0xE9 byte is read as Latin-1, giving 'é'.
    reply.contentType = "text/plain";
    server.script("GET", "/api/x", reply);
    const ApiCallResponse r = get(server.root() + "/api/x");
    ASSERT_TRUE(r.jsonBody.has_value());
    EXPECT_EQ(r.jsonBody->toString(), QString::fromUtf8("café"));
}

TEST_F(ApiServerTest, ResponseHeadersAreReadInLowerCase)
{
    ScriptedReply reply = ScriptedReply::withBody("[]");
    reply.headers = { { "X-Total-Count", "7" } };
    server.script("GET", "/api/x", reply);
    const ApiCallResponse r = get(server.root() + "/api/x");
    // The server sends "X-Total-Count", and it is found under the lower-case key.
    EXPECT_EQ(r.headers.value("x-total-count"), "7");
}

// ---- requests that do not complete: status -1

TEST_F(ApiServerTest, RefusedConnectionIsMinusOne)
{
    // Listening on port 0 gets a free port, and closing it leaves a port with nothing listening,
    // so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const ApiCallResponse r = get(QStringLiteral("http://127.0.0.1:%1/api/x").arg(port));
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.headers.isEmpty());
    // No HTTP answer arrived, so there is no httpResponse and no headers.
    EXPECT_FALSE(r.httpResponse);
    EXPECT_TRUE(r.error.has_value());
    // A refusal is kept apart from a timeout: both give -1, but only a timeout sets timedOut.
    EXPECT_FALSE(r.timedOut);
}

TEST_F(ApiServerTest, UnresolvableHostIsMinusOne)
{
    // The .invalid top-level name is reserved and never resolves.
    const ApiCallResponse r = get("http://no-such-host.invalid/api/x");
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.error.has_value());
}

TEST_F(ApiServerTest, SilentServerTimesOutAsMinusOne)
{
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    server.script("GET", "/api/x", ScriptedReply::hanging());
    const ApiCallResponse r = get(server.root() + "/api/x");
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.timedOut);
    // The timed-out request reached the server once, so a timeout does not send it again.
    EXPECT_EQ(server.requestsTo("GET", "/api/x").size(), 1);
}

// A server that keeps the answer coming, one byte at a time, moves less than
// the floor over the window: it ends like a silent one.
struct DripCase
{
    const char *name;
    ApiCallType method;
    bool multipart;
};

void PrintTo(const DripCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApiDrippingAnswer : public ApiServerTest, public ::testing::WithParamInterface<DripCase>
{
};

TEST_P(ApiDrippingAnswer, EndsAsMinusOneAtTheLimit)
{
    const DripCase &c = GetParam();
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    const QByteArray method = apiCallTypeName(c.method).toLatin1();
    // 300 bytes at one per 300 ms: 90 s to the end, far beyond the limit.
    server.script(method, "/api/x", ScriptedReply::dripping(300, QByteArray(300, ' ')));
    FFUploadedFile photo;
    photo.name = "face.png";
    photo.bytes = QByteArray(1000, 'p');
    const ApiValueMap params
        = c.multipart ? ApiValueMap { { "formFile", QVariant::fromValue(photo) } } : ApiValueMap {};
    // PUT sends a multipart photo, GET sends no body, and POST sends the JSON "{}"; this covers
    // the three ways a body can be sent.
    const std::optional<BodyType> bodyType = c.multipart ? std::optional<BodyType>(BodyType::MULTIPART)
        : c.method == ApiCallType::GET                    ? std::nullopt
                                                          : std::optional<BodyType>(BodyType::JSON);
    const std::optional<QString> body = bodyType == BodyType::JSON ? std::optional<QString>("{}") : std::nullopt;

    const ApiCallResponse r = runSync(
        ApiManager::instance().makeApiCall("Test", server.root() + "/api/x", c.method, {}, params, body, bodyType));

    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(server.requestsTo(method, "/api/x").size(), 1);
    // Waits up to 5 s for the server to see its dripping answer cut off, which shows the client
    // closed the connection rather than leaving it open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == 1; }, 5000)) << "the answer was cut short";
}

INSTANTIATE_TEST_SUITE_P(Table, ApiDrippingAnswer,
    ::testing::Values(DripCase { "Get", ApiCallType::GET, false }, DripCase { "PostJson", ApiCallType::POST, false },
        DripCase { "PutMultipart", ApiCallType::PUT, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApiLimit, ABodyOfManyMegabytesGetsMoreTimeNeverNone)
{
    InstallationSettings::instance().httpTimeoutSeconds = 60;
    // 100 KiB is below 128 KiB, so it adds no seconds and the limit stays at the base 60 s.
    EXPECT_EQ(network_request::limitFor(0), std::chrono::seconds(60));
    EXPECT_EQ(network_request::limitFor(100 * 1024), std::chrono::seconds(60));
    // 64 MiB divided by 128 KiB gives 512, so the limit is 60 + 512 s.
    EXPECT_EQ(network_request::limitFor(64 * 1024 * 1024), std::chrono::seconds(60 + 512));
    InstallationSettings::instance().httpTimeoutSeconds = 2;
    // A negative size adds nothing, and the limit is the base of 2 s.
    EXPECT_EQ(network_request::limitFor(-5), std::chrono::seconds(2));
    InstallationSettings::instance().httpTimeoutSeconds = 60;
}

// Qt counts a body as sent once the socket has taken it, long before a slow
// link has carried it, so the wait for the answer after a body grows by a
// second per 128 KiB of it: with a 1 s window, 512 KiB may be answered
// 4 s later still, a small body only 1 s later. Every way a call sends a
// body gives its size.
struct BodyWaitCase
{
    const char *name;
    ApiCallType method;
    bool multipart;
    int bodyBytes;
    int expectedStatus;
};

void PrintTo(const BodyWaitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApiAnswerAfterABody : public ApiServerTest, public ::testing::WithParamInterface<BodyWaitCase>
{
};

TEST_P(ApiAnswerAfterABody, IsAwaitedLongerForALargerBody)
{
    const BodyWaitCase &c = GetParam();
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    const QByteArray method = apiCallTypeName(c.method).toLatin1();
    // Read whole at once on loopback, then answered 2.5 s later.
    ScriptedReply reply = ScriptedReply::withBody("[]");
    reply.delayMs = 2500;
    server.script(method, "/api/x", reply);
    FFUploadedFile photo;
    photo.name = "face.png";
    photo.bytes = QByteArray(c.bodyBytes, 'p');
    const ApiValueMap params
        = c.multipart ? ApiValueMap { { "formFile", QVariant::fromValue(photo) } } : ApiValueMap {};
    const std::optional<BodyType> bodyType
        = c.multipart ? std::optional<BodyType>(BodyType::MULTIPART) : std::optional<BodyType>(BodyType::TEXT);
    const std::optional<QString> body
        = c.multipart ? std::nullopt : std::optional<QString>(QString(c.bodyBytes, QLatin1Char('b')));

    const ApiCallResponse r = runSync(
        ApiManager::instance().makeApiCall("Test", server.root() + "/api/x", c.method, {}, params, body, bodyType));

    EXPECT_EQ(r.statusCode, c.expectedStatus);
    EXPECT_EQ(r.timedOut, c.expectedStatus == -1);
    ASSERT_EQ(server.requestsTo(method, "/api/x").size(), 1);
    // At least as many bytes as the payload arrived; a multipart body is larger because it also
    // carries boundaries and part headers.
    EXPECT_GE(server.requestsTo(method, "/api/x").first().body.size(), c.bodyBytes);
}

// With a 1 s window and the answer sent after 2.5 s: 512 KiB adds 4 s, giving 5 s, so the answer
// arrives with 200; 1 KiB adds 0 s, so the call times out as -1.
INSTANTIATE_TEST_SUITE_P(Table, ApiAnswerAfterABody,
    ::testing::Values(BodyWaitCase { "LargeText", ApiCallType::POST, false, 512 * 1024, 200 },
        BodyWaitCase { "LargeMultipart", ApiCallType::PUT, true, 512 * 1024, 200 },
        BodyWaitCase { "SmallText", ApiCallType::POST, false, 1024, -1 },
        BodyWaitCase { "SmallMultipart", ApiCallType::PUT, true, 1024, -1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ApiServerTest, SlowAnswerWithinTheTimeoutArrives)
{
    ScriptedReply reply = ScriptedReply::withBody("[1]");
    reply.delayMs = 200;
    server.script("GET", "/api/x", reply);
    const ApiCallResponse r = get(server.root() + "/api/x");
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_FALSE(r.timedOut);
}

class ApiDroppedConnection : public ApiServerTest, public ::testing::WithParamInterface<ApiCallType>
{
};

TEST_P(ApiDroppedConnection, CommitThenDropIsMinusOneAndOneCall)
{
    const QByteArray method = apiCallTypeName(GetParam()).toLatin1();
    // The server takes the request and then drops the connection without answering.
    server.script(method, "/api/x", ScriptedReply::dropped());
    const ApiCallResponse r = runSync(ApiManager::instance().makeApiCall("Test", server.root() + "/api/x", GetParam(),
        {}, {}, GetParam() == ApiCallType::GET ? std::nullopt : std::optional<QString>("{}"),
        GetParam() == ApiCallType::GET ? std::nullopt : std::optional<BodyType>(BodyType::JSON)));
    EXPECT_EQ(r.statusCode, -1);
    // Even for POST, PUT and PATCH, one copy arrives, so a dropped call is not sent again.
    EXPECT_EQ(server.requestsTo(method, "/api/x").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ApiDroppedConnection,
    ::testing::Values(ApiCallType::GET, ApiCallType::POST, ApiCallType::PUT, ApiCallType::PATCH));

// ---- a request whose connection ends before any answer

struct UnansweredCase
{
    const char *name;
    ApiCallType method;
    // The call has no body type at all, rather than an empty body of some type.
    std::optional<BodyType> bodyType; // none: a request without a body
    bool abort; // a reset rather than a close
};

void PrintTo(const UnansweredCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApiUnansweredRequest : public ApiServerTest, public ::testing::WithParamInterface<UnansweredCase>
{
};

TEST_P(ApiUnansweredRequest, IsMinusOneAndReachesTheServerOnce)
{
    const UnansweredCase &c = GetParam();
    const QByteArray method = apiCallTypeName(c.method).toLatin1();
    server.script(method, "/api/x", c.abort ? ScriptedReply::abortedUnanswered() : ScriptedReply::closedUnanswered());
    FFUploadedFile file;
    file.name = "rostela_backup.db";
    file.bytes = QByteArray(300000, 'd'); // more than one write of the socket
    // Multipart sends clientId and the file as parts, the other body types send clientId alone,
    // and a call with no body type sends no params.
    const ApiValueMap params = c.bodyType == BodyType::MULTIPART
        ? ApiValueMap { { "clientId", 12 }, { "formFile", QVariant::fromValue(file) } }
        : c.bodyType ? ApiValueMap { { "clientId", 12 } } : ApiValueMap {};
    const std::optional<QString> body
        = c.bodyType == BodyType::JSON ? std::optional<QString>(R"({"personId":5})") : std::nullopt;
    const ApiCallResponse r = runSync(
        ApiManager::instance().makeApiCall("Test", server.root() + "/api/x", c.method, {}, params, body, c.bodyType));
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_FALSE(r.succeeded());
    ASSERT_EQ(server.requestsTo(method, "/api/x").size(), 1);
    // The one copy that arrived is whole.
    const RecordedRequest &got = server.requestsTo(method, "/api/x").constFirst();
    // For JSON, only the given body text arrives, so clientId does not enter it; for a form,
    // clientId becomes the whole body.
    if (c.bodyType == BodyType::MULTIPART)
        EXPECT_TRUE(got.body.contains(file.bytes.value()));
    else if (c.bodyType == BodyType::JSON)
        EXPECT_EQ(got.body, R"({"personId":5})");
    else if (c.bodyType == BodyType::X_WWW_FORM_URL_ENCODED)
        EXPECT_EQ(got.body, "clientId=12");
    else
        EXPECT_TRUE(got.body.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ApiUnansweredRequest,
    ::testing::Values(UnansweredCase { "PostJsonClosed", ApiCallType::POST, BodyType::JSON, false },
        UnansweredCase { "PostJsonReset", ApiCallType::POST, BodyType::JSON, true },
        UnansweredCase { "PutJsonClosed", ApiCallType::PUT, BodyType::JSON, false },
        UnansweredCase { "PatchJsonClosed", ApiCallType::PATCH, BodyType::JSON, false },
        UnansweredCase { "PostFormClosed", ApiCallType::POST, BodyType::X_WWW_FORM_URL_ENCODED, false },
        UnansweredCase { "PostWithoutBodyClosed", ApiCallType::POST, std::nullopt, false },
        UnansweredCase { "PostMultipartClosed", ApiCallType::POST, BodyType::MULTIPART, false },
        UnansweredCase { "PutMultipartClosed", ApiCallType::PUT, BodyType::MULTIPART, false },
        UnansweredCase { "PutMultipartReset", ApiCallType::PUT, BodyType::MULTIPART, true }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- multipart

TEST_F(ApiServerTest, MultipartSendsTextFieldsThenFiles)
{
    FFUploadedFile photo;
    photo.name = "photo.JPG";
    photo.bytes = QByteArray("\xff\xd8jpegbytes");
    FFUploadedFile other;
    other.name = "notes.weird";
    other.bytes = QByteArray("x");
    // The file list under "extra" sends each of its files as a part under that field name.
    const ApiValueMap params { { "formFile", QVariant::fromValue(photo) }, { "clientId", 12 },
        { "extra", QVariant::fromValue(QVariantList { QVariant::fromValue(other) }) } };
    const ApiCallResponse r = runSync(ApiManager::instance().makeApiCall(
        "Test", server.root() + "/api/up", ApiCallType::PUT, {}, params, std::nullopt, BodyType::MULTIPART));
    EXPECT_EQ(r.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &req = server.requests()[0];
    EXPECT_EQ(req.method, "PUT");
    const QByteArray type = req.header("Content-Type");
    // Qt chooses the boundary, so only the prefix of the header can be checked.
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
    const QByteArray body = req.body;
    const qsizetype field = body.indexOf("name=\"clientId\"");
    const qsizetype file = body.indexOf("name=\"formFile\"; filename=\"photo.JPG\"");
    const qsizetype extra = body.indexOf("name=\"extra\"; filename=\"notes.weird\"");
    ASSERT_GE(field, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(extra, 0);
    // The text field clientId comes before the file part.
    EXPECT_LT(field, file);
    // The field's value follows the blank line that ends its part headers.
    EXPECT_TRUE(body.mid(field, 40).contains("\r\n\r\n12\r\n"));
    // The type comes from the extension, whatever its case, so ".JPG" gives image/jpeg; an unknown
    // extension gives application/octet-stream.
    EXPECT_TRUE(body.mid(file, 120).contains("Content-Type: image/jpeg"));
    EXPECT_TRUE(body.mid(extra, 120).contains("Content-Type: application/octet-stream"));
    EXPECT_TRUE(body.contains("\xff\xd8jpegbytes"));
}

TEST(ApiMime, ExtensionTable)
{
    EXPECT_EQ(ApiManager::mimeTypeForFileName("a.JPG"), "image/jpeg");
    // Only the last extension counts, and a name with none gives application/octet-stream.
    EXPECT_EQ(ApiManager::mimeTypeForFileName("a.b.png"), "image/png");
    EXPECT_EQ(ApiManager::mimeTypeForFileName("rostela_backup.db"), "application/octet-stream");
    EXPECT_EQ(ApiManager::mimeTypeForFileName("noext"), "application/octet-stream");
}
