/*
 * Tests InstallationSettings::loadFrom on installation.json files written into a temporary
 * directory. The first suites check the SupportContact block: company, address lines, phones, web
 * site text and isEmpty. The last suite captures Qt messages during each load. It checks that an
 * unknown or wrongly typed setting prints exactly one line naming the value and leaves the
 * default: the keychain store, an empty app PIN or a 60-second HTTP timeout.
 */
#include "core/installation_settings.h"
#include "test_files.h"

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

// Names the case in gtest output.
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
    writeTestFile(path, c.content);
    InstallationSettings s;
    s.loadFrom(path);
    const SupportContact &contact = s.supportContact;
    EXPECT_EQ(contact.companyName, QString::fromUtf8(c.company));
    EXPECT_EQ(contact.addressLines.size(), c.addressLines);
    EXPECT_EQ(contact.phones.size(), c.phones);
    EXPECT_EQ(contact.webSiteText, QString::fromUtf8(c.webSiteText));
    // isEmpty is expected exactly when there is no company name and no phone; address lines and
    // the web site do not count.
    EXPECT_EQ(contact.isEmpty(), QByteArray(c.company).isEmpty() && c.phones == 0);
}

// None has no SupportContact block, so every contact field is empty. When WebSiteText is absent,
// the text is the host of WebSiteAddress, with the scheme and path dropped and the www prefix
// kept.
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
    // The display text keeps its spaces and label, while the dial form is kept in its own field.
    writeTestFile(path, R"({"SupportContact":{"Phones":[{"Text":"UK: 0161 496 0000","Dial":"+441614960000"}]}})");
    InstallationSettings s;
    s.loadFrom(path);
    ASSERT_EQ(s.supportContact.phones.size(), 1);
    EXPECT_EQ(s.supportContact.phones.first().text, QStringLiteral("UK: 0161 496 0000"));
    EXPECT_EQ(s.supportContact.phones.first().dial, QStringLiteral("+441614960000"));
}

}

namespace {

QStringList g_lines;
// Captures every message printed during loadFrom.
void keepLine(QtMsgType, const QMessageLogContext &, const QString &line)
{
    g_lines << line;
}

struct TypeCase
{
    const char *name;
    const char *content;
    const char *line; // the one line printed, or "" for none
    InstallationSettings::SecureStoreBackend store;
    const char *pin;
    int timeout;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstallationSettingTypes : public ::testing::TestWithParam<TypeCase>
{
};

// A setting of the wrong type is said in one line, as an unknown value is,
// and its default stands.
TEST_P(InstallationSettingTypes, AreSaidAndLeaveTheDefault)
{
    using B = InstallationSettings::SecureStoreBackend;
    const TypeCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("installation.json"));
    writeTestFile(path, c.content);
    InstallationSettings s;
    g_lines.clear();
    const auto previous = qInstallMessageHandler(keepLine);
    s.loadFrom(path);
    qInstallMessageHandler(previous);
    // An empty expected line means the load must be silent; otherwise exactly that one line must
    // appear.
    if (QByteArray(c.line).isEmpty())
        EXPECT_TRUE(g_lines.isEmpty()) << g_lines.join('\n').toStdString();
    else
        EXPECT_EQ(g_lines, QStringList { QString::fromUtf8(c.line) });
    // Compares only whether both are File, so any backend other than File matches a keychain
    // expectation.
    EXPECT_EQ(s.secureStore == B::File, c.store == B::File);
    EXPECT_EQ(s.defaultAppPin, QString::fromUtf8(c.pin));
    EXPECT_EQ(s.httpTimeoutSeconds, c.timeout);
}

using B = InstallationSettings::SecureStoreBackend;
// Unknown SecureStore values, a list included, are echoed as JSON text and fall back to the
// keychain. A numeric PIN is left out. A timeout that is text, zero or fractional is echoed and
// replaced by 60.
INSTANTIATE_TEST_SUITE_P(Files, InstallationSettingTypes,
    ::testing::Values(
        TypeCase { "AllRight", R"({"SecureStore":"file","DefaultAppPin":"1234","HttpTimeoutSeconds":20})", "", B::File,
            "1234", 20 },
        TypeCase { "UnknownStore", R"({"SecureStore":"vault"})", "Unknown SecureStore \"vault\": using the keychain",
            B::Keychain, "", 60 },
        TypeCase { "StoreInAList", R"({"SecureStore":["file"]})", "Unknown SecureStore [\"file\"]: using the keychain",
            B::Keychain, "", 60 },
        TypeCase { "NumericPin", R"({"DefaultAppPin":1234})",
            "Installation setting \"DefaultAppPin\" is a number, not text: left out", B::Keychain, "", 60 },
        TypeCase { "TextTimeout", R"({"HttpTimeoutSeconds":"30"})",
            "Installation setting \"HttpTimeoutSeconds\" is text, not a whole number of seconds above 0: using 60",
            B::Keychain, "", 60 },
        TypeCase { "ZeroTimeout", R"({"HttpTimeoutSeconds":0})",
            "Installation setting \"HttpTimeoutSeconds\" is 0, not a whole number of seconds above 0: using 60",
            B::Keychain, "", 60 },
        TypeCase { "FractionTimeout", R"({"HttpTimeoutSeconds":2.5})",
            "Installation setting \"HttpTimeoutSeconds\" is 2.5, not a whole number of seconds above 0: using 60",
            B::Keychain, "", 60 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
