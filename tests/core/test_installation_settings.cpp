#include "core/installation_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ContactCase
{
    const char *name;
    const char *content;
    const char *company;
    int addressLines;
    int phones;
    const char *webSiteText;
};

void PrintTo(const ContactCase &c, std::ostream *os)
{
    *os << c.name;
}

class SupportContactLoading : public ::testing::TestWithParam<ContactCase>
{
};

TEST_P(SupportContactLoading, ReadsWhatIsGiven)
{
    const ContactCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installation.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    InstallationSettings s;
    s.loadFrom(path);
    const SupportContact &contact = s.supportContact;
    EXPECT_EQ(contact.companyName, QString::fromUtf8(c.company));
    EXPECT_EQ(contact.addressLines.size(), c.addressLines);
    EXPECT_EQ(contact.phones.size(), c.phones);
    EXPECT_EQ(contact.webSiteText, QString::fromUtf8(c.webSiteText));
    EXPECT_EQ(contact.isEmpty(), QByteArray(c.company).isEmpty() && c.phones == 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SupportContactLoading,
    ::testing::Values(ContactCase { "None", R"({"DefaultAppPin":"1234"})", "", 0, 0, "" },
        ContactCase { "Full",
            R"({"SupportContact":{"CompanyName":"Example Ltd","Address":["a","b","c","d"],)"
            R"("Phones":[{"Text":"UK: 0161 496 0000","Dial":"+441614960000"},{"Text":"IE","Dial":"+3531"}],)"
            R"("Email":"help@example.com","WebSiteText":"example.com","WebSiteAddress":"https://www.example.com"}})",
            "Example Ltd", 4, 2, "example.com" },
        ContactCase { "WebTextFromTheAddress",
            R"({"SupportContact":{"CompanyName":"Example Ltd","WebSiteAddress":"https://www.example.com/contact"}})",
            "Example Ltd", 0, 0, "www.example.com" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SupportContact, PhoneTextAndDiallingFormKeptApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installation.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"SupportContact":{"Phones":[{"Text":"UK: 0161 496 0000","Dial":"+441614960000"}]}})");
    f.close();
    InstallationSettings s;
    s.loadFrom(path);
    ASSERT_EQ(s.supportContact.phones.size(), 1);
    EXPECT_EQ(s.supportContact.phones.first().text, QStringLiteral("UK: 0161 496 0000"));
    EXPECT_EQ(s.supportContact.phones.first().dial, QStringLiteral("+441614960000"));
}

}
