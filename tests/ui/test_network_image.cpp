#include "core/installation_settings.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "test_files.h"
#include "ui/components/network_image.h"
#include "ui/components/student_image_widget.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkDiskCache>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

QByteArray pictureBytes(QSize size, const char *format = "PNG")
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::blue);
    return encoded(img, format);
}

QByteArray pngBytes()
{
    return pictureBytes(QSize(8, 6));
}

class NetworkImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(elsewhere.listen());
        server.setCheckAuth(false);
        elsewhere.setCheckAuth(false);
        ScriptedReply picture = ScriptedReply::withBody(pngBytes());
        picture.contentType = "image/png";
        server.script("GET", "/photos/1.png", picture);
        elsewhere.script("GET", "/photos/1.png", picture);
    }
    void TearDown() override { InstallationSettings::instance().httpTimeoutSeconds = 60; }

    StandInServer server;
    StandInServer elsewhere; // another origin: another port
};

} // namespace

TEST_F(NetworkImage, FollowsARedirectWithinTheSameServer)
{
    server.script("GET", "/moved.png", ScriptedReply::redirect(302, server.root() + "/photos/1.png"));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/moved.png", QSize(80, 80)));
    EXPECT_EQ(picture.size(), QSize(8, 6));
    EXPECT_EQ(server.requestsTo("GET", "/photos/1.png").size(), 1);
}

TEST_F(NetworkImage, DoesNotFollowARedirectToAnotherServer)
{
    server.script("GET", "/moved.png", ScriptedReply::redirect(302, elsewhere.root() + "/photos/1.png"));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/moved.png", QSize(80, 80)));
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(NetworkImage, ADrippingPictureEndsAtTheLimit)
{
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    server.script("GET", "/slow.png", ScriptedReply::dripping(300, pngBytes()));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/slow.png", QSize(80, 80)));
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == 1; }, 5000));
}

// ---- pictures are decoded at the size they are shown, and bounded

struct ShownCase
{
    const char *name;
    QSize picture;
    const char *format;
    QSize box;
    ImageFit fit;
    QSize decoded;
};

void PrintTo(const ShownCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecodedSize : public NetworkImage, public ::testing::WithParamInterface<ShownCase>
{
};

TEST_P(DecodedSize, IsTheBoxsAndNeverLarger)
{
    const ShownCase &c = GetParam();
    server.script("GET", "/photos/p", ScriptedReply::withBody(pictureBytes(c.picture, c.format)));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/photos/p", c.box, c.fit));
    EXPECT_EQ(picture.size(), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodedSize,
    ::testing::Values(ShownCase { "InsideAWideBox", QSize(400, 300), "PNG", QSize(80, 80), ImageFit::inside, QSize(80, 60) },
        ShownCase { "InsideATallBox", QSize(300, 400), "JPG", QSize(80, 80), ImageFit::inside, QSize(60, 80) },
        ShownCase { "CoveringTheBox", QSize(400, 300), "PNG", QSize(90, 90), ImageFit::cover, QSize(120, 90) },
        ShownCase { "ASmallPictureInside", QSize(8, 6), "PNG", QSize(80, 80), ImageFit::inside, QSize(8, 6) },
        ShownCase { "ASmallPictureCovering", QSize(60, 300), "JPG", QSize(100, 100), ImageFit::cover, QSize(60, 300) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkImage, OnePhotoInTwoBoxesIsDecodedForEach)
{
    server.script("GET", "/photos/p", ScriptedReply::withBody(pictureBytes(QSize(400, 300))));
    const QString address = server.root() + "/photos/p";
    EXPECT_EQ(runSync(loadNetworkImage(address, QSize(80, 80))).size(), QSize(80, 60));
    EXPECT_EQ(runSync(loadNetworkImage(address, QSize(40, 40))).size(), QSize(40, 30));
    EXPECT_EQ(runSync(loadNetworkImage(address, QSize(80, 80))).size(), QSize(80, 60));
}

struct RefusedCase
{
    const char *name;
    std::function<ScriptedReply()> reply;
    bool cutShort; // the answer is aborted before its end
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedPicture : public NetworkImage, public ::testing::WithParamInterface<RefusedCase>
{
};

// A picture of 8 x 6 pixels followed by 40 MiB that no decoder reads.
QByteArray heavyPicture()
{
    return pngBytes() + QByteArray(40 * 1024 * 1024, '\0');
}

TEST_P(RefusedPicture, ShowsWhatABrokenOneShows)
{
    server.script("GET", "/photos/refused.png", GetParam().reply());
    StudentImageWidget photo(server.root() + "/photos/refused.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return photo.shown() != StudentImageWidget::Shown::loading; }, 10000));
    EXPECT_EQ(photo.shown(), StudentImageWidget::Shown::error);
    if (GetParam().cutShort) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == 1; }, 5000));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPicture,
    ::testing::Values(
        RefusedCase { "LargerThanTheCapByItsLength",
            [] { return ScriptedReply::streamed(heavyPicture(), 256 * 1024, true); }, true },
        RefusedCase { "LargerThanTheCapAsItArrives",
            [] { return ScriptedReply::streamed(heavyPicture(), 256 * 1024, false); }, true },
        RefusedCase { "APixelBomb", [] { return ScriptedReply::withBody(bitmapPng(6000, 5000)); }, false },
        RefusedCase { "AHugePixelBomb", [] { return ScriptedReply::withBody(bitmapPng(30000, 30000)); }, false },
        RefusedCase { "NoPicture", [] { return ScriptedReply::withBody("not a picture"); }, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkImage, APictureJustUnderTheCapsIsShown)
{
    // 4800 x 4800 pixels in fewer than 16 MiB.
    server.script("GET", "/photos/large.png",
        ScriptedReply::streamed(bitmapPng(4800, 4800) + QByteArray(15 * 1024 * 1024, '\0'), 256 * 1024, false));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/photos/large.png", QSize(80, 80)));
    EXPECT_EQ(picture.size(), QSize(80, 80));
}

// A picture that is refused is not kept in the disk cache, to be handed out
// (and refused) again; one that is shown is.
TEST_F(NetworkImage, ARefusedPictureIsNotKeptInTheDiskCache)
{
    ScriptedReply bomb = ScriptedReply::withBody(bitmapPng(6000, 5000));
    bomb.contentType = "image/png";
    server.script("GET", "/photos/bomb.png", bomb);
    const QString refused = server.root() + "/photos/bomb.png";
    const QString shown = server.root() + "/photos/1.png";
    EXPECT_TRUE(runSync(loadNetworkImage(refused, QSize(80, 80))).isNull());
    EXPECT_FALSE(runSync(loadNetworkImage(shown, QSize(80, 80))).isNull());

    QNetworkDiskCache cache;
    cache.setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
    EXPECT_TRUE(cache.metaData(QUrl(shown)).isValid());
    EXPECT_FALSE(cache.metaData(QUrl(refused)).isValid());
}

namespace {
// A server on a thread of its own, whatever the GUI thread does: it answers
// one connection's request with `answer`, on the connection's socket.
class ServerThread : public QThread
{
public:
    explicit ServerThread(std::function<void(QTcpSocket &)> answer)
        : m_answer(std::move(answer))
    {
    }
    ~ServerThread() override { wait(); }
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) {
            m_ready.release();
            return;
        }
        m_port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        socket->waitForReadyRead(5000);
        socket->readAll();
        m_answer(*socket);
    }
    quint16 port()
    {
        m_ready.acquire();
        return m_port;
    }

private:
    std::function<void(QTcpSocket &)> m_answer;
    QSemaphore m_ready;
    quint16 m_port = 0;
};
} // namespace

// An answer without a length is counted as it arrives and never buffered
// past a small read buffer: it is cut once it passes the cap, however fast
// the server sends.
TEST_F(NetworkImage, AFloodWithoutALengthIsCutAtTheCap)
{
    // A picture followed by endless zeros, as fast as the client's side of the
    // connection takes them, until it stops reading for 2 s or goes.
    std::atomic<qint64> written { 0 };
    ServerThread flood([&written](QTcpSocket &socket) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        socket.write(pngBytes());
        const QByteArray zeros(1024 * 1024, '\0');
        while (written < qint64(200) * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(zeros);
            if (!socket.waitForBytesWritten(2000))
                break;
            written += zeros.size();
        }
    });
    flood.start();
    const quint16 port = flood.port();
    ASSERT_NE(port, 0);
    const QPixmap picture = runSync(loadNetworkImage(QStringLiteral("http://127.0.0.1:%1/p.png").arg(port), QSize(80, 80)));
    EXPECT_TRUE(picture.isNull());
    flood.wait();
    // The cap, and what the sockets between the two may hold.
    EXPECT_LE(written.load(), kNetworkImageMaxBytes + 16 * 1024 * 1024) << written.load();
}

// A picture is asked for, read and written to the disk cache off the GUI
// thread: one that arrives while the GUI thread is busy (a page being built,
// a slow paint) is in the cache without a turn of the GUI thread's events.
TEST_F(NetworkImage, ArrivesAndIsCachedWhileTheGuiThreadIsBusy)
{
    ServerThread photo([](QTcpSocket &socket) {
        const QByteArray body = pngBytes();
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
    });
    photo.start();
    const quint16 port = photo.port();
    ASSERT_NE(port, 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/busy.png").arg(port);
    QCoro::Task<QPixmap> loading = loadNetworkImage(address, QSize(80, 80));

    // From here no event of the GUI thread is handled until the picture is in the cache.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
    QDeadlineTimer deadline(10000);
    while (!cache.metaData(QUrl(address)).isValid() && !deadline.hasExpired())
        QThread::msleep(2);
    EXPECT_TRUE(cache.metaData(QUrl(address)).isValid()) << "the picture waited for the GUI thread";
    EXPECT_EQ(runSync(std::move(loading)).size(), QSize(8, 6));
}
