#include "core/installation_settings.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "ui/components/network_image.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray pngBytes()
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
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
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/moved.png"));
    EXPECT_EQ(picture.size(), QSize(8, 6));
    EXPECT_EQ(server.requestsTo("GET", "/photos/1.png").size(), 1);
}

TEST_F(NetworkImage, DoesNotFollowARedirectToAnotherServer)
{
    server.script("GET", "/moved.png", ScriptedReply::redirect(302, elsewhere.root() + "/photos/1.png"));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/moved.png"));
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(NetworkImage, ADrippingPictureEndsAtTheLimit)
{
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    server.script("GET", "/slow.png", ScriptedReply::dripping(300, pngBytes()));
    const QPixmap picture = runSync(loadNetworkImage(server.root() + "/slow.png"));
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == 1; }, 5000));
}
