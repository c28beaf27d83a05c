// Which of this process's connections to a server carries a request: the
// counts of the system are read for that one only, among others to the same
// server (the push hub's, another request's, one kept open from before).
#include "platform/tcp_peer_traffic.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Takes in everything its clients send.
class Sink : public QTcpServer
{
public:
    qint64 received = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received += socket->readAll().size(); });
    }
};

void sendAndWait(const Sink &sink, QTcpSocket &socket, qint64 bytes)
{
    const qint64 before = sink.received;
    socket.write(QByteArray(bytes, 'x'));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sink.received == before + bytes && TcpPeerTraffic::unacknowledgedTo(sink.serverPort()) == 0; },
        5000));
}

struct OwnCase
{
    const char *name;
    qint64 ownBefore; // written on the request's connection before the request began; -1: it opens after
    qint64 own; // the request's bytes
    qint64 other; // written meanwhile on another connection to the server
    bool known; // the request's connection is told apart
};

void PrintTo(const OwnCase &c, std::ostream *os)
{
    *os << c.name;
}

class RequestsConnection : public ::testing::TestWithParam<OwnCase>
{
protected:
    // Writes `bytes` and waits until the sink has them and the system counts them acknowledged.
    void send(QTcpSocket &socket, qint64 bytes) { sendAndWait(sink, socket, bytes); }
    static void connectTo(QTcpSocket &socket, quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(5000));
    }

    Sink sink;
};

TEST_P(RequestsConnection, AloneCountsOnceToldApart)
{
    ASSERT_TRUE(TcpPeerTraffic::supported());
    const OwnCase &c = GetParam();
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost, 0));
    QTcpSocket other;
    connectTo(other, sink.serverPort());
    QTcpSocket own;
    if (c.ownBefore >= 0) {
        connectTo(own, sink.serverPort());
        send(own, c.ownBefore);
    }

    TcpPeerTraffic traffic(sink.serverPort());
    traffic.setAddresses({ QHostAddress(QHostAddress::LocalHost) });
    EXPECT_FALSE(traffic.read(0).has_value()) << "nothing has moved since the request began";
    if (c.ownBefore < 0)
        connectTo(own, sink.serverPort());
    send(own, c.own);
    send(other, c.other);

    const std::optional<TcpPeerTraffic::Reading> reading = traffic.read(c.own);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->newlyAcknowledged, c.known ? c.own : c.own + c.other);
    EXPECT_EQ(reading->unacknowledged, 0);
    EXPECT_EQ(traffic.ownPort(), c.known ? std::optional<quint16>(own.localPort()) : std::nullopt);
    // Later readings count what is new, on the same connections.
    send(own, 1000);
    send(other, 1000);
    EXPECT_EQ(traffic.read(c.own + 1000)->newlyAcknowledged, c.known ? 1000 : 2000);
}

INSTANTIATE_TEST_SUITE_P(Table, RequestsConnection,
    ::testing::Values(OwnCase { "OpenedForTheRequest", -1, 200 * 1024, 20 * 1024, true },
        // What a connection kept open carried before is not the request's.
        OwnCase { "KeptOpenFromBefore", 300 * 1024, 200 * 1024, 20 * 1024, true },
        // Another that carried as much could be the request's: both count.
        OwnCase { "AnotherAsLarge", -1, 200 * 1024, 200 * 1024, false },
        // A body Qt's own buffer can hold says nothing of where it went: both count.
        OwnCase { "SmallBody", -1, 20 * 1024, 2 * 1024, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RequestsConnectionClosed, LetsAnotherBeTheRequestsAgain)
{
    // Qt sends a request again on a new connection when its first closes unanswered.
    Sink sink;
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost, 0));
    TcpPeerTraffic traffic(sink.serverPort());
    traffic.setAddresses({ QHostAddress(QHostAddress::LocalHost) });
    {
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, sink.serverPort());
        ASSERT_TRUE(first.waitForConnected(5000));
        sendAndWait(sink, first, 200 * 1024);
        ASSERT_TRUE(traffic.read(200 * 1024).has_value());
        ASSERT_EQ(traffic.ownPort(), first.localPort());
        first.abort();
    }
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, sink.serverPort());
    ASSERT_TRUE(second.waitForConnected(5000));
    sendAndWait(sink, second, 100 * 1024);
    const std::optional<TcpPeerTraffic::Reading> reading = traffic.read(200 * 1024);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->newlyAcknowledged, 100 * 1024);
    EXPECT_FALSE(traffic.ownPort().has_value());
}

TEST(WithoutCounts, ReadsNothingAndHoldsTheGivenRoom)
{
    const std::optional<qint64> system = TcpPeerTraffic::unseenCapacity();
    ASSERT_TRUE(system.has_value());
    EXPECT_GT(*system, TcpPeerTraffic::kQtSocketFeed) << "the system's send buffer besides Qt's";
    TcpPeerTraffic::setOverride(TcpPeerTraffic::WithoutCounts { 4096 });
    EXPECT_FALSE(TcpPeerTraffic::supported());
    EXPECT_EQ(TcpPeerTraffic::unseenCapacity(), 4096);
    TcpPeerTraffic traffic(80);
    traffic.setAddresses({ QHostAddress(QHostAddress::LocalHost) });
    EXPECT_FALSE(traffic.read(1).has_value());
    EXPECT_FALSE(TcpPeerTraffic::unacknowledgedTo(80).has_value());
    TcpPeerTraffic::setOverride(std::nullopt);
    EXPECT_TRUE(TcpPeerTraffic::supported());
    EXPECT_EQ(TcpPeerTraffic::unseenCapacity(), system);
}

} // namespace
