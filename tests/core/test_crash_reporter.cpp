/*
 * Tests CrashReporter against a local HTTP collector or a StandInServer: each test sends a report,
 * waits for the attemptFinished signal, then checks what arrived and what stayed on disk. The
 * fixture forces NetworkReachability online for every test. It also gives each reporter its own
 * reports folder inside a temporary directory. A report the endpoint accepts leaves nothing
 * stored. A refusal, an unreachable endpoint, a redirect or a reply that outlasts the HTTP timeout
 * leaves the report on disk for sendStored.
 */
#include "core/crash_reporter.h"
#include "platform/network_reachability.h"
#include "core/installation_settings.h"
#include "file_mode.h"
#include "stand_in_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A local collector that answers with a scripted status.
class Collector
{
public:
    // Every POST to /entries is recorded before the reply with the current status is written, so
    // refused requests are recorded too. The body is kept as a JSON object and the X-ApiKey header
    // as raw bytes.
    Collector()
    {
        server.route(QStringLiteral("/entries"), QHttpServerRequest::Method::Post,
                     [this](const QHttpServerRequest &req, QHttpServerResponder &&resp) {
                         bodies << QJsonDocument::fromJson(req.body()).object();
                         apiKeys << req.value("X-ApiKey");
                         resp.write(status);
                     });
        // Port 0 lets the system pick a free port; listen returns the port it chose, and
        // endpoint() builds the URL from it.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1/entries").arg(port); }

    QHttpServer server;
    quint16 port = 0;
    // Read at reply time, so a test may change it between attempts, as the stored-report test
    // does.
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Accepted;
    QList<QJsonObject> bodies;
    QList<QByteArray> apiKeys;
};

// Each missing level yields an empty object and finally an empty string, so a malformed entry
// compares unequal instead of failing on access.
QString message(const QJsonObject &entry)
{
    return entry.value("details").toObject().value("error").toObject().value("message").toString();
}

class CrashReporterTest : public ::testing::Test
{
protected:
    // The override makes the reporter see the network as up whatever the machine's state; TearDown
    // clears it with nullopt so later tests see real reachability.
    void SetUp() override { NetworkReachability::instance().setOverride(true); }
    void TearDown() override { NetworkReachability::instance().setOverride(std::nullopt); }

    // Config fields in order: the API key, the endpoint, the version and the folder where unsent
    // reports are written.
    CrashReporter::Config config(const QString &endpoint) const
    {
        return {QStringLiteral("TESTKEY0123456789abcde"), endpoint, QStringLiteral("1.5.5.12"),
                dir.filePath(QStringLiteral("reports"))};
    }
    // The spy sees only signals emitted after it is made. Each wait allows 5 seconds for the next
    // signal, and the whole call fails on the first wait that times out.
    static bool waitForAttempts(CrashReporter &r, int n)
    {
        QSignalSpy spy(&r, &CrashReporter::attemptFinished);
        while (spy.count() < n)
            if (!spy.wait(5000))
                return false;
        return true;
    }

    QTemporaryDir dir;
    // Declared after dir, so the collector is destroyed before the temporary directory.
    Collector collector;
};

TEST_F(CrashReporterTest, SendsTheEntryWithKeyVersionUserTagsAndData)
{
    CrashReporter reporter(config(collector.endpoint()));
    reporter.setUserIdentifier(QStringLiteral("amy"));
    // Report fields in order: class name, message, stack trace text, tags and custom data. The
    // two-line trace is expected to arrive as a two-element array.
    reporter.send({QStringLiteral("StateError"), QStringLiteral("boom"), QStringLiteral("frame 1\nframe 2"),
                   {QStringLiteral("Sync")}, QJsonObject{{QStringLiteral("track"), 2}}});
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    ASSERT_EQ(collector.bodies.size(), 1);
    EXPECT_EQ(collector.apiKeys.first(), "TESTKEY0123456789abcde");
    const QJsonObject details = collector.bodies.first().value("details").toObject();
    EXPECT_EQ(details.value("version").toString(), "1.5.5.12");
    EXPECT_EQ(details.value("user").toObject().value("identifier").toString(), "amy");
    EXPECT_EQ(details.value("tags").toArray(), QJsonArray{"Sync"});
    EXPECT_EQ(details.value("userCustomData").toObject().value("track").toInt(), 2);
    EXPECT_EQ(details.value("error").toObject().value("className").toString(), "StateError");
    EXPECT_EQ(details.value("error").toObject().value("stackTrace").toArray().size(), 2);
    // An accepted entry is not kept on disk.
    EXPECT_EQ(reporter.storedCount(), 0);
}

TEST_F(CrashReporterTest, FilterDropsFailedNetworkImages)
{
    CrashReporter reporter(config(collector.endpoint()));
    // A filter returning false drops that report, so only the second report's body may reach the
    // collector.
    reporter.setFilter([](const CrashReporter::Report &r) { return r.className != "NetworkImageLoadException"; });
    reporter.send({QStringLiteral("NetworkImageLoadException"), QStringLiteral("404"), {}, {}, {}});
    reporter.send({QStringLiteral("StateError"), QStringLiteral("kept"), {}, {}, {}});
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    ASSERT_EQ(collector.bodies.size(), 1);
    EXPECT_EQ(message(collector.bodies.first()), "kept");
}

TEST_F(CrashReporterTest, UnsentReportWaitsOnDiskUntilTheNetworkReturns)
{
    // A 503 makes the first attempt fail, so the report is written to disk.
    collector.status = QHttpServerResponder::StatusCode::ServiceUnavailable;
    CrashReporter reporter(config(collector.endpoint()));
    // sendStored is driven from becameOnline here; the reporter is the context object, so the
    // connection ends with it.
    QObject::connect(&NetworkReachability::instance(), &NetworkReachability::becameOnline, &reporter,
                     [&] { reporter.sendStored(); });
    reporter.send({QStringLiteral("StateError"), QStringLiteral("later"), {}, {QStringLiteral("Production")}, {}});
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    ASSERT_EQ(reporter.storedCount(), 1);
    const QString stored = QDir(dir.filePath("reports")).entryInfoList({"*.json"}).first().filePath();
    // The stored file must be readable by its owner only.
    EXPECT_TRUE(isOwnerOnly(stored));

    collector.status = QHttpServerResponder::StatusCode::Accepted;
    // Going offline and back online produces the becameOnline emission that calls sendStored.
    NetworkReachability::instance().setOverride(false);
    NetworkReachability::instance().setOverride(true); // connectivity returns
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    EXPECT_EQ(reporter.storedCount(), 0);
    // Two bodies, because the collector recorded the refused first attempt too.
    ASSERT_EQ(collector.bodies.size(), 2);
    EXPECT_EQ(message(collector.bodies.last()), "later");
}

TEST_F(CrashReporterTest, UnreachableEndpointKeepsTheReport)
{
    // Port 1 on the loopback address is expected to refuse the connection, so the attempt fails
    // without any reply.
    CrashReporter reporter(config(QStringLiteral("http://127.0.0.1:1/entries")));
    reporter.send({QStringLiteral("StateError"), QStringLiteral("offline"), {}, {}, {}});
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    EXPECT_EQ(reporter.storedCount(), 1);
}

TEST_F(CrashReporterTest, WithoutKeyNothingIsSentOrStored)
{
    CrashReporter::Config c = config(collector.endpoint());
    c.apiKey.clear();
    CrashReporter reporter(c);
    // An empty API key disables the reporter.
    EXPECT_FALSE(reporter.isEnabled());
    QSignalSpy spy(&reporter, &CrashReporter::attemptFinished);
    reporter.send({QStringLiteral("StateError"), QStringLiteral("x"), {}, {}, {}});
    // The refusal is made inside send(); anything it queued runs here.
    QCoreApplication::processEvents();
    // A disabled reporter emits no attempt signal, sends no request and writes no file.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(collector.bodies.isEmpty());
    EXPECT_EQ(reporter.storedCount(), 0);
}

// The API key stays with the collector it was meant for.
class CrashReporterRedirect : public CrashReporterTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CrashReporterRedirect, IsNotFollowedAndTheReportWaits)
{
    StandInServer first;
    StandInServer elsewhere;
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(elsewhere.listen());
    first.setCheckAuth(false);
    elsewhere.setCheckAuth(false);
    // The first server answers the POST with the parameter's redirect status, pointing at the
    // second server.
    first.script("POST", "/entries", ScriptedReply::redirect(GetParam(), elsewhere.root() + "/entries"));
    CrashReporter reporter(config(first.root() + "/entries"));
    reporter.send({QStringLiteral("StateError"), QStringLiteral("moved"), {}, {}, {}});
    ASSERT_TRUE(waitForAttempts(reporter, 1));
    // One request to the first server and none to the second show that the redirect was not
    // followed; the report is then kept on disk.
    EXPECT_EQ(first.requestsTo("POST", "/entries").size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(reporter.storedCount(), 1);
}

// Covers permanent and temporary redirects, including 307 and 308, which keep the POST method.
INSTANTIATE_TEST_SUITE_P(Statuses, CrashReporterRedirect, ::testing::Values(301, 302, 307, 308));

TEST_F(CrashReporterTest, ADrippingAnswerEndsTheAttemptAtTheLimit)
{
    // InstallationSettings is shared, so this one-second limit applies to the reporter's request.
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    StandInServer slow;
    ASSERT_TRUE(slow.listen());
    slow.setCheckAuth(false);
    // The reply body is sent slowly, so the request only ends when the time limit cuts it.
    slow.script("POST", "/entries", ScriptedReply::dripping(300, QByteArray(300, ' ')));
    CrashReporter reporter(config(slow.root() + "/entries"));
    reporter.send({QStringLiteral("StateError"), QStringLiteral("slow"), {}, {}, {}});
    const bool ended = waitForAttempts(reporter, 1);
    // Restored before the assertions, so an early ASSERT return does not leave the one-second
    // limit in place for later tests.
    InstallationSettings::instance().httpTimeoutSeconds = 60;
    ASSERT_TRUE(ended);
    EXPECT_EQ(reporter.storedCount(), 1);
    // Waits up to 5 seconds for the server to count one slow reply cut off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow.cutDrips() == 1; }, 5000));
}

} // namespace
