#include "api/api_manager.h"
#include "core/installation_settings.h"
#include "support/run_sync.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct CutCase
{
    const char *name;
    QByteArray sentBody; // of the bytes announced
    bool abort;          // else a graceful close
    int closeAfterMs;    // the client has read the head by then
    qint64 announced = 100; // the Content-Length
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

// Answers each request with a 200 whose body stops short of its Content-Length.
class CuttingServer : public QTcpServer
{
public:
    explicit CuttingServer(CutCase c) : m_case(std::move(c))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    m_buffer.remove(s);
                    ++requests;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                        + QByteArray::number(m_case.announced) + "\r\n\r\n" + m_case.sentBody);
                    s->flush();
                    QTimer::singleShot(m_case.closeAfterMs, s, [this, s] {
                        if (m_case.abort)
                            s->abort();
                        else
                            s->disconnectFromHost();
                    });
                });
            }
        });
    }
    int requests = 0;

private:
    CutCase m_case;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

class CutReply : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CutReply, IsAFailedRequestAndNotSentAgain)
{
    InstallationSettings::instance().httpTimeoutSeconds = 5;
    CuttingServer server(GetParam());
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/attendance").arg(server.serverPort());
    const ApiCallResponse r = runSync(ApiManager::instance().makeApiCall(
        "Test", url, ApiCallType::PUT, {}, {}, QStringLiteral("[]"), BodyType::JSON));
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(server.requests, 1);
    InstallationSettings::instance().httpTimeoutSeconds = 60;
}

INSTANTIATE_TEST_SUITE_P(Cases, CutReply,
    ::testing::Values(CutCase { "EmptyBodyAborted", {}, true, 0 }, CutCase { "EmptyBodyClosed", {}, false, 0 },
        CutCase { "PartBodyAborted", "partial", true, 0 }, CutCase { "PartBodyClosed", "partial", false, 0 },
        CutCase { "EmptyBodyAbortedLater", {}, true, 50 }, CutCase { "EmptyBodyClosedLater", {}, false, 50 },
        CutCase { "PartBodyClosedLater", "partial", false, 50 },
        // Larger than the reply's own buffer, and than the answers read on the caller's thread.
        CutCase { "LargeBodyClosed", QByteArray(3 * 1024 * 1024, '1'), false, 50, 4 * 1024 * 1024 },
        CutCase { "LargeBodyAborted", QByteArray(3 * 1024 * 1024, '1'), true, 50, 4 * 1024 * 1024 },
        // A length no answer has: nothing is taken for it, and the answer is still cut.
        CutCase { "FalseLengthClosed", "partial", false, 50, qint64(1) << 50 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
