/*
 * Tests the kiosk QR code pages. The code page joins the configured landing page, the location id
 * and today's date into a payload, encodes it and draws it as an image. The location chooser shows
 * its Generate button only once a single location is picked. The fixture seeds three locations and
 * two sessions for today. It saves the global landing-page setting and puts it back after each
 * test, so every case can set its own. Parameterised cases cover how the payload is joined without
 * any encoding, and which title shows for known, unknown and unnamed locations.
 */
#include "kiosk_fixture.h"

#include "core/environment_values.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/qr_code_image.h"
#include "ui/pages/kiosk/qr_code_location_widget.h"
#include "ui/pages/kiosk/qr_code_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QLabel>

namespace {
class QrCodeTest : public KioskTest
{
protected:
    void SetUp() override
    {
        KioskTest::SetUp();
        // openCode overwrites this process-wide value, so it is kept here for TearDown to restore;
        // otherwise the next test would start with the last case's landing page.
        m_landing = FFDevEnvironmentValues::instance().QRLandingPage;
        // Location 3 has an empty name, which the EmptyLocationName case needs to reach the
        // fallback title.
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, 'Main Hall'), "
             "(2, 1, 'Annex'), (3, 1, '')");
        occurrence(100, kToday, "10:00 - 11:00", "Juniors", 1, 1);
        occurrence(101, kToday, "18:00 - 19:00", "Seniors", 1, 2);
    }
    void TearDown() override
    {
        FFDevEnvironmentValues::instance().QRLandingPage = m_landing;
        KioskTest::TearDown();
    }

    // The landing page is set before the router opens, because the page reads it when it builds
    // its payload. A failure is recorded with EXPECT rather than ASSERT, because gtest's ASSERT
    // macros only work in functions returning void. The result may therefore be null, and callers
    // must check it.
    QRCodeWidget *openCode(const QString &landingPage, const QString &locationId)
    {
        FFDevEnvironmentValues::instance().QRLandingPage = landingPage;
        openRouter();
        router()->goLocation(QStringLiteral("/qRCode?locationId=") + locationId);
        auto *page = current<QRCodeWidget>();
        EXPECT_TRUE(page && waitFor([&] { return page->loaded(); }));
        return page;
    }

    QString m_landing;
};

// One payload scenario: the inputs, the exact expected payload string and the title the page
// should show. The label names the generated test.
struct PayloadCase
{
    const char *label;
    const char *landingPage;
    const char *locationId;
    const char *payload;
    const char *title;
};

// Without this, gtest would print the struct as raw bytes in failure messages.
void PrintTo(const PayloadCase &c, std::ostream *os)
{
    *os << c.label;
}

class QrPayload : public QrCodeTest, public ::testing::WithParamInterface<PayloadCase>
{
};
}

TEST_P(QrPayload, TheCodeCarriesTheLandingPageLocationAndToday)
{
    const PayloadCase &c = GetParam();
    // The landing page goes through fromUtf8 because the NotUrlEncoded case holds non-ASCII
    // characters.
    QRCodeWidget *page = openCode(QString::fromUtf8(c.landingPage), QString::fromLatin1(c.locationId));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->payload(), QString::fromUtf8(c.payload));
    ASSERT_NE(page->codeView(), nullptr);
    // Exactly these bytes went to the encoder, and a code came out.
    EXPECT_EQ(page->codeView()->encodedBytes(), QByteArray(c.payload));
    EXPECT_FALSE(page->codeView()->matrix().isNull());
    const QImage &img = page->codeView()->image();
    // The grid samples every third pixel of the 330x330 image, which is 110 x 110 = 12100 points.
    // More than 100 of them must exactly match the theme's primary text colour for the code to
    // count as drawn.
    EXPECT_EQ(img.size(), QSize(330, 330));
    const QColor ink = TesselTheme::of(page).primaryText();
    int inked = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            inked += img.pixelColor(x, y) == ink ? 1 : 0;
    EXPECT_GT(inked, 100);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0); // transparent around the code
    EXPECT_EQ(page->locationTitle(), QString::fromUtf8(c.title));
}

// The name generator uses each label as the test name, so labels must stay plain identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, QrPayload,
    ::testing::Values(
        PayloadCase{"Plain", "https://app.example.org/landing", "1",
                    "https://app.example.org/landing?locationid=1&currentdate=2026-03-12", "Main Hall"},
        // An address that holds a query still gets "?locationid=": a second question mark.
        PayloadCase{"LandingWithQuery", "https://app.example.org/l?x=1", "2",
                    "https://app.example.org/l?x=1?locationid=2&currentdate=2026-03-12", "Annex"},
        PayloadCase{"EmptyLandingPage", "", "1", "?locationid=1&currentdate=2026-03-12", "Main Hall"},
        // Nothing is encoded: the text goes into the code as it stands.
        PayloadCase{"NotUrlEncoded", "https://app.example.org/é ü", "1",
                    "https://app.example.org/é ü?locationid=1&currentdate=2026-03-12", "Main Hall"},
        PayloadCase{"UnknownLocationKeepsItsId", "https://a.example", "77",
                    "https://a.example?locationid=77&currentdate=2026-03-12", "Please scan using the student app"},
        PayloadCase{"EmptyLocationName", "https://a.example", "3", "https://a.example?locationid=3&currentdate=2026-03-12",
                    "Please scan using the student app"}),
    [](const auto &info) { return std::string(info.param.label); });

// The page is opened with a known location, so the logo, the footer and the refused back gesture
// are checked on a fully loaded page.
TEST_F(QrCodeTest, ThePageShowsLogoNameCodeAndFooter)
{
    QRCodeWidget *page = openCode(QStringLiteral("https://a.example"), QStringLiteral("1"));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("CompanyLogo")), nullptr);
    EXPECT_NE(page->findChild<VarnFooterWidget *>(), nullptr);
    // The only way out is the staff lock.
    EXPECT_FALSE(router()->handleBack());
}

TEST(QrEncoding, SmallestVersionAtLevelLAndTooLongGivesNothing)
{
    // 17 bytes fit version 1 (21 modules) at level L.
    EXPECT_EQ(encodeQrCode("https://x.example").width, 21);
    // 3000 bytes exceed the largest QR capacity in byte mode, so the encoder returns a null matrix
    // rather than a truncated code.
    EXPECT_TRUE(encodeQrCode(QByteArray(3000, 'a')).isNull());
    // Rendering a null matrix still yields an image of the requested size, but with nothing drawn;
    // the centre pixel stays fully transparent.
    const QImage empty = renderQrCode(QrMatrix(), 330, Qt::black);
    EXPECT_EQ(empty.size(), QSize(330, 330));
    EXPECT_EQ(empty.pixelColor(165, 165).alpha(), 0);
}

// ---- choosing the location ----

TEST_F(QrCodeTest, GenerateShowsOnlyForARealLocationAndPushesItsCode)
{
    openRouter();
    router()->go(QStringLiteral("Home"));
    // hasLessons travels as a string route parameter; "true" makes the page build the location
    // field and button.
    router()->push(QStringLiteral("QRCodeLocation"), {{QStringLiteral("hasLessons"), QStringLiteral("true")}});
    auto *page = current<QRCodeLocationWidget>();
    ASSERT_NE(page, nullptr);
    // Locations load asynchronously, so the menu is only inspected once the field reports it has
    // some.
    ASSERT_TRUE(waitFor([&] { return page->locationField()->hasLocations(); }));
    auto *title = page->findChild<QLabel *>(QStringLiteral("QRCodeLocationTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Display Location QR Code"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("QRCodeLocationLead"))->text(),
              QStringLiteral("Select your club location to generate a QR code."));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("QRCodeLocationHint"))->text(),
              QStringLiteral("Students can scan the QR code with their Stridely app to mark attendance."));
    TesselDropDown<qint64> *drop = page->locationField()->dropDown();
    // The list starts with the all-locations entry, then Annex before Main Hall. Location 3, which
    // has an empty name, is not offered.
    EXPECT_EQ(drop->menuLabels(), (QStringList{" All Locations", "Annex", "Main Hall"}));
    EXPECT_FALSE(page->generateButton()->isVisible());

    // Index 1 is Annex, location id 2.
    drop->chooseIndex(1); // Annex
    EXPECT_TRUE(page->generateButton()->isVisible());
    EXPECT_EQ(page->generateButton()->text(), QStringLiteral("Generate QR Code"));
    // Back to every location: the button goes again.
    page->locationField()->dropDown()->chooseIndex(0);
    EXPECT_FALSE(page->generateButton()->isVisible());
    // Index 2 is Main Hall, location id 1, which is why the pushed address below ends in
    // locationId=1.
    page->locationField()->dropDown()->chooseIndex(2); // Main Hall
    ASSERT_TRUE(page->generateButton()->isVisible());

    QTest::mouseClick(page->generateButton(), Qt::LeftButton);
    // Generate pushes the code page instead of replacing the chooser, so the chooser stays
    // underneath it.
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"Home", "QRCodeLocation", "QRCode"}));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/qRCode?locationId=1"));
}

// With hasLessons false the page builds neither the field nor the button, so both accessors return
// null.
TEST_F(QrCodeTest, WithoutLessonsOnlyTheNotice)
{
    openRouter();
    router()->go(QStringLiteral("Home"));
    router()->push(QStringLiteral("QRCodeLocation"), {{QStringLiteral("hasLessons"), QStringLiteral("false")}});
    auto *page = current<QRCodeLocationWidget>();
    ASSERT_NE(page, nullptr);
    auto *notice = page->findChild<NoDataWidget *>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("You have no lessons or events today."));
    EXPECT_EQ(page->locationField(), nullptr);
    EXPECT_EQ(page->generateButton(), nullptr);
    // The system back gesture is allowed here.
    EXPECT_TRUE(router()->handleBack());
    // Back pops the chooser and leaves only Home on the stack.
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"Home"});
}
