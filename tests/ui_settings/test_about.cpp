/*
 * Checks the About page opened above Home: its headings, the app version, the stored user name and
 * the support contact taken from installation settings, with the icon bar offering only Back. The
 * fixture installs a test contact before each test and clears it afterwards, so a test can drop it
 * and see the contact lines go. Clicking a phone, e-mail or web line asks for a tel:, mailto: or
 * https address, caught by a LinkRecorder, and the page stays open.
 */
#include "settings_fixture.h"

#include "core/constants.h"
#include "core/installation_settings.h"
#include "support/gui/maker_contact.h"
#include "ui/pages/settings/about_widget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QUrl>

namespace {

class About : public Settings
{
protected:
    void SetUp() override
    {
        Settings::SetUp();
        InstallationSettings::instance().supportContact = testMakerContact();
    }

    void TearDown() override
    {
        InstallationSettings::instance().supportContact = SupportContact();
        Settings::TearDown();
    }

    // A label's text, or a link's.
    QString text(const char *name) const
    {
        if (auto *l = control<QLabel>(QLatin1String(name)))
            return l->text();
        auto *link = control<QAbstractButton>(QLatin1String(name));
        return link ? link->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    // The URLs the page asked to open, in order.
    LinkRecorder links;
};

TEST_F(About, ShowsVersionUserAndContact)
{
    // The stored login supplies the user name line, and an empty settings record is stored beside
    // it.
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
    // The version line and the app's version constant agree.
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
    // update() notifies the page, and its rebuild picks up the new user.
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

// Phone lines become tel: links with the leading 0 replaced by the country code, so "UK: 0161 496
// 0000" gives +441614960000.
INSTANTIATE_TEST_SUITE_P(Links, AboutLinks,
    ::testing::Values(LinkCase { "AboutPhone1", "tel:+441614960000" }, LinkCase { "AboutPhone2", "tel:+35315550100" },
        LinkCase { "AboutEmail", "mailto:support@example.com" },
        LinkCase { "AboutWebSite", "https://www.example.com" }),
    [](const auto &info) { return std::string(info.param.control); });

// The contact is cleared before the page opens: the headings remain, but the contact controls are
// never created.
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

