// Uploads to a server that reads slowly, stops reading, or takes the body and
// then says nothing: the time rule counts what the server has taken, not what
// sits in this machine's socket buffers. Both ways of counting run here:
// where the system tells what the server acknowledged (this one), and where
// it tells nothing and only the bytes handed to the socket count (the other
// systems the kiosk runs on, made to run so here).
#include "api/api_manager.h"
#include "api_test_fixture.h"
#include "core/installation_settings.h"
#include "core/param_forms.h"
#include "platform/tcp_peer_traffic.h"
#include "support/run_sync.h"
#include "support/slow_reader.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

namespace {

enum class Body { Json, Multipart };
enum class Reader { AboveTheFloor, StopsHalfway, NeverReads, TakesAllThenSilent };

struct SlowReadCase
{
    const char *name;
    Body body;
    Reader reader;
    // Set: counted as where the system tells nothing, with room for this
    // many bytes unseen in this machine's buffers.
    std::optional<qint64> unseenCapacity = std::nullopt;
};

void PrintTo(const SlowReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlowReaderUpload : public ApiServerTest, public ::testing::WithParamInterface<SlowReadCase>
{
protected:
    void SetUp() override
    {
        ApiServerTest::SetUp();
        InstallationSettings::instance().httpTimeoutSeconds = 1;
    }
    void TearDown() override
    {
        TcpPeerTraffic::setOverride(std::nullopt);
        ApiServerTest::TearDown();
    }
};

constexpr qint64 kBodyBytes = 60 * 1024;
// 25 times the crawl floor of 1 KiB a second: the body takes more than twice the 1 s window.
constexpr qint64 kPace = 25 * 1024;
// A second more of waiting for the answer after it; were all of it allowed
// to drain at the floor, two minutes more.
constexpr qint64 kSilentBodyBytes = 128 * 1024;

QCoro::Task<ApiCallResponse> upload(const QString &url, Body body, qint64 bytes)
{
    if (body == Body::Multipart) {
        FFUploadedFile photo;
        photo.name = "face.jpg";
        photo.bytes = QByteArray(bytes, 'p');
        return ApiManager::instance().makeApiCall("Slow", url, ApiCallType::PUT, {},
            { { "formFile", QVariant::fromValue(photo) } }, std::nullopt, BodyType::MULTIPART);
    }
    return ApiManager::instance().makeApiCall(
        "Slow", url, ApiCallType::POST, {}, {}, QString(bytes, QLatin1Char('n')), BodyType::TEXT);
}

TEST_P(SlowReaderUpload, IsNeverCutWhileTheServerReadsAboveTheFloor)
{
    const SlowReadCase &c = GetParam();
    if (c.unseenCapacity)
        TcpPeerTraffic::setOverride(TcpPeerTraffic::WithoutCounts { *c.unseenCapacity });
    const QByteArray verb = c.body == Body::Multipart ? "PUT" : "POST";
    if (c.reader == Reader::TakesAllThenSilent) {
        server.script(verb, "/api/x", ScriptedReply::hanging());
        const ApiCallResponse r = runSync(upload(server.root() + "/api/x", c.body, kSilentBodyBytes));
        // Noticed as silent after the window, the wait a body of its size gets, and what can be unseen.
        EXPECT_EQ(r.statusCode, -1);
        EXPECT_TRUE(r.timedOut) << (r.error ? r.error->toStdString() : std::string());
        ASSERT_EQ(server.requestsTo(verb, "/api/x").size(), 1);
        EXPECT_GE(server.requestsTo(verb, "/api/x").first().body.size(), kSilentBodyBytes) << "the server had it all";
        return;
    }
    SlowReader reader(server.port(), c.reader == Reader::NeverReads ? 0 : kPace);
    ASSERT_TRUE(reader.listen());
    if (c.reader == Reader::StopsHalfway) {
        auto *watch = new QTimer(&reader);
        QObject::connect(watch, &QTimer::timeout, &reader, [&reader] {
            if (reader.bytesRead() >= kBodyBytes / 2)
                reader.setBytesPerSecond(0);
        });
        watch->start(10);
    }

    const ApiCallResponse r = runSync(upload(reader.root() + "/api/x", c.body, kBodyBytes));

    if (c.reader == Reader::AboveTheFloor) {
        EXPECT_EQ(r.statusCode, 200) << (r.error ? r.error->toStdString() : std::string());
        EXPECT_FALSE(r.timedOut);
        ASSERT_EQ(server.requestsTo(verb, "/api/x").size(), 1);
        EXPECT_GE(server.requestsTo(verb, "/api/x").first().body.size(), kBodyBytes);
        return;
    }
    // A server that has stopped reading fails the request in the time the rule gives it.
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(server.requestsTo(verb, "/api/x").isEmpty()) << "the server never had the whole request";
}

// Where nothing tells, the body goes into the buffers at once: the rows of
// a reader give them room for all of it, those of a silent server little.
INSTANTIATE_TEST_SUITE_P(Table, SlowReaderUpload,
    ::testing::Values(SlowReadCase { "JsonReadAboveTheFloor", Body::Json, Reader::AboveTheFloor },
        SlowReadCase { "MultipartReadAboveTheFloor", Body::Multipart, Reader::AboveTheFloor },
        SlowReadCase { "JsonStopsHalfway", Body::Json, Reader::StopsHalfway },
        SlowReadCase { "MultipartNeverReads", Body::Multipart, Reader::NeverReads },
        SlowReadCase { "JsonTakenThenSilence", Body::Json, Reader::TakesAllThenSilent },
        SlowReadCase { "MultipartTakenThenSilence", Body::Multipart, Reader::TakesAllThenSilent },
        SlowReadCase { "UncountedJsonReadAboveTheFloor", Body::Json, Reader::AboveTheFloor, 64 * 1024 },
        SlowReadCase { "UncountedMultipartReadAboveTheFloor", Body::Multipart, Reader::AboveTheFloor, 64 * 1024 },
        SlowReadCase { "UncountedJsonTakenThenSilence", Body::Json, Reader::TakesAllThenSilent, 1024 },
        SlowReadCase { "UncountedMultipartTakenThenSilence", Body::Multipart, Reader::TakesAllThenSilent, 1024 }),
    [](const auto &info) { return std::string(info.param.name); });

// Where the system tells, only the request's own connection counts: another
// of this process's connections to the same server (the push hub's) neither
// keeps a stalled upload alive with its own traffic nor holds back the wait
// for the answer with bytes of its own that the server has not taken.
enum class Other { KeepsMoving, HoldsUnacknowledgedBytes };

class UploadBesideAnotherConnection : public ApiServerTest, public ::testing::WithParamInterface<Other>
{
protected:
    void SetUp() override
    {
        ApiServerTest::SetUp();
        InstallationSettings::instance().httpTimeoutSeconds = 1;
    }
};

TEST_P(UploadBesideAnotherConnection, CountsOnlyTheRequestsOwn)
{
    ASSERT_TRUE(TcpPeerTraffic::supported());
    // Nothing the pace allows: only the connection taken at once is read.
    SlowReader reader(server.port(), 0);
    ASSERT_TRUE(reader.listen());
    QWebSocket hub;
    QTcpSocket stuck;
    QTimer chatter;
    if (GetParam() == Other::KeepsMoving) {
        // The hub, read at once, sends 40 KiB a second; the upload's server reads nothing of it.
        server.setWebSocketRoute("/hub", [](QWebSocket *, const RecordedRequest &) {});
        reader.takeEverythingFrom(0);
        hub.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/hub").arg(reader.serverPort())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub.state() == QAbstractSocket::ConnectedState; }, 5000));
        QObject::connect(&chatter, &QTimer::timeout, &hub, [&hub] { hub.sendTextMessage(QString(2048, 'h')); });
        chatter.start(50);
    } else {
        // A connection whose bytes the server never takes; the upload's is read at once and
        // answered 2.5 s later, within the wait a 512 KiB body gets.
        stuck.connectToHost(QHostAddress::LocalHost, reader.serverPort());
        ASSERT_TRUE(stuck.waitForConnected(5000));
        stuck.write(QByteArray(256 * 1024, 's'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stuck.bytesToWrite() == 0; }, 5000));
        reader.takeEverythingFrom(1);
        ScriptedReply late = ScriptedReply::withBody("[]");
        late.delayMs = 2500;
        server.script("POST", "/api/x", late);
    }

    const qint64 body = GetParam() == Other::KeepsMoving ? 256 * 1024 : 512 * 1024;
    const ApiCallResponse r = runSync(upload(reader.root() + "/api/x", Body::Json, body));

    if (GetParam() == Other::KeepsMoving) {
        EXPECT_EQ(r.statusCode, -1);
        EXPECT_TRUE(r.timedOut) << (r.error ? r.error->toStdString() : std::string());
        EXPECT_TRUE(server.requestsTo("POST", "/api/x").isEmpty()) << "the server never had the whole request";
        EXPECT_EQ(hub.state(), QAbstractSocket::ConnectedState);
        return;
    }
    EXPECT_EQ(r.statusCode, 200) << (r.error ? r.error->toStdString() : std::string());
    EXPECT_FALSE(r.timedOut);
    EXPECT_GT(TcpPeerTraffic::unacknowledgedTo(reader.serverPort()).value_or(0), 0) << "the other still held bytes";
}

INSTANTIATE_TEST_SUITE_P(Table, UploadBesideAnotherConnection,
    ::testing::Values(Other::KeepsMoving, Other::HoldsUnacknowledgedBytes), [](const auto &info) {
        return std::string(info.param == Other::KeepsMoving ? "KeepsMoving" : "HoldsUnacknowledgedBytes");
    });

} // namespace
