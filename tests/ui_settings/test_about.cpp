#include "settings_fixture.h"

#include "core/constants.h"
#include "core/installation_settings.h"
#include "ui/pages/settings/about_widget.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {

// Takes the links the page hands to the platform's launcher.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class About : public Settings
{
protected:
    void SetUp() override
    {
        Settings::SetUp();
        SupportContact c;
        c.companyName = QStringLiteral("Example Systems Ltd");
        c.addressLines = { QStringLiteral("1 Test Street"), QStringLiteral("Testbury"), QStringLiteral("Testshire"),
            QStringLiteral("TE1 1ST") };
        c.phones = { { QStringLiteral("UK: 0161 496 0000"), QStringLiteral("+441614960000") },
            { QStringLiteral("IE: 01 555 0100"), QStringLiteral("+35315550100") } };
        c.email = QStringLiteral("support@example.com");
        c.webSiteText = QStringLiteral("www.example.com");
        c.webSiteAddress = QStringLiteral("https://www.example.com");
        InstallationSettings::instance().supportContact = c;
        for (const char *scheme : { "tel", "mailto", "https" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &links, "open");
    }

    void TearDown() override
    {
        for (const char *scheme : { "tel", "mailto", "https" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        InstallationSettings::instance().supportContact = SupportContact();
        Settings::TearDown();
    }

    QString text(const char *name) const
    {
        auto *l = control<QLabel>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    LinkRecorder links;
};

TEST_F(About, ShowsVersionUserAndContact)
{
    restoreState({ { QStringLiteral("ff_LoginDetails"), QStringLiteral(R"({"Username":"frontdesk","Password":"pw"})") },
        { QStringLiteral("ff_Settings"), QStringLiteral("{}") } });
    openAt(QStringLiteral("About"));
    ASSERT_NE(page<AboutWidget>(), nullptr);
    const QList<std::pair<const char *, const char *>> expected { { "AboutTitle", "About Rostela" },
        { "AboutVersionHeading", "Version" }, { "AboutVersion", "1.5.5.12" }, { "AboutUserName", "frontdesk" },
        { "AboutContactHeading", "Contact Us" }, { "AboutCompany", "Example Systems Ltd" },
        { "AboutAddress1", "1 Test Street" }, { "AboutAddress2", "Testbury" }, { "AboutAddress3", "Testshire" },
        { "AboutAddress4", "TE1 1ST" }, { "AboutPhone1", "UK: 0161 496 0000" }, { "AboutPhone2", "IE: 01 555 0100" },
        { "AboutEmail", "support@example.com" }, { "AboutWebSite", "www.example.com" } };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    EXPECT_EQ(QString::fromLatin1(kAppVersion), "1.5.5.12");
    EXPECT_FALSE(control<QLabel>("AboutBanner")->pixmap().isNull());
    EXPECT_NE(control("IconBarBack"), nullptr);
    EXPECT_EQ(control("IconBarLogOut"), nullptr);
    EXPECT_EQ(control("IconBarSettings"), nullptr);
    EXPECT_EQ(control("IconBarRefresh"), nullptr);
    EXPECT_EQ(control("IconBarAddPerson"), nullptr);
}

TEST_F(About, NoStoredUserLeavesTheLineEmpty)
{
    openAt(QStringLiteral("About"));
    EXPECT_EQ(text("AboutUserName"), QString());
    EXPECT_EQ(text("AboutVersion"), "1.5.5.12");
}

TEST_F(About, AnotherSignInShowsAtTheNextRebuild)
{
    restoreState({ { QStringLiteral("ff_LoginDetails"), QStringLiteral(R"({"Username":"frontdesk"})") } });
    openAt(QStringLiteral("About"));
    FFAppState::instance().updateLoginDetailsStruct(
        [](LoginDetailsStruct &d) { d.Username = QStringLiteral("coach"); });
    EXPECT_EQ(text("AboutUserName"), "frontdesk"); // a write alone notifies nobody
    FFAppState::instance().update();
    EXPECT_EQ(text("AboutUserName"), "coach");
}

struct LinkCase
{
    const char *control;
    const char *url;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.control;
}

class AboutLinks : public About, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(AboutLinks, OpenTheirAddress)
{
    openAt(QStringLiteral("About"));
    click(control(QLatin1String(GetParam().control)));
    EXPECT_EQ(links.opened, (QList<QUrl> { QUrl(QString::fromUtf8(GetParam().url)) }));
    EXPECT_EQ(m_router->currentRouteName(), "About"); // the page stays as it is
}

INSTANTIATE_TEST_SUITE_P(Links, AboutLinks,
    ::testing::Values(LinkCase { "AboutPhone1", "tel:+441614960000" }, LinkCase { "AboutPhone2", "tel:+35315550100" },
        LinkCase { "AboutEmail", "mailto:support@example.com" },
        LinkCase { "AboutWebSite", "https://www.example.com" }),
    [](const auto &info) { return std::string(info.param.control); });

TEST_F(About, WithoutAContactTheRestStands)
{
    InstallationSettings::instance().supportContact = SupportContact();
    openAt(QStringLiteral("About"));
    EXPECT_EQ(text("AboutTitle"), "About Rostela");
    EXPECT_EQ(text("AboutContactHeading"), "Contact Us");
    EXPECT_EQ(control("AboutPhone1"), nullptr);
    EXPECT_EQ(control("AboutWebSite"), nullptr);
}

}

#include "test_about.moc"
