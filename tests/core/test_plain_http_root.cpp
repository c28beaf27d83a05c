#include "core/environment_values.h"
#include "core/network_request.h"
#include "run_sync.h"
#include "test_files.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RootCase
{
    const char *name;
    const char *root;
    bool warns;
};

void PrintTo(const RootCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlainHttpRoot : public ::testing::TestWithParam<RootCase>
{
};

QStringList g_rootWarnings;
void keepRootWarning(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtWarningMsg)
        g_rootWarnings << msg;
}

} // namespace

TEST_P(PlainHttpRoot, WarnsOnlyWhenCredentialsLeaveTheMachineUnencrypted)
{
    const RootCase &c = GetParam();
    const std::optional<QString> warning = network_request::plainHttpWarning(QString::fromUtf8(c.root));
    EXPECT_EQ(warning.has_value(), c.warns);
    if (warning) {
        EXPECT_TRUE(warning->contains(QStringLiteral("unencrypted"))) << warning->toStdString();
        EXPECT_FALSE(warning->contains(QStringLiteral("secret"))) << "no user info from the address";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlainHttpRoot,
    ::testing::Values(RootCase { "HttpsHost", "https://api.example.org", false },
        RootCase { "NoSchemeIsHttps", "api.example.org", false },
        RootCase { "HttpHost", "http://api.example.org", true },
        RootCase { "HttpHostWithPath", "http://api.example.org:8080/kiosk", true },
        RootCase { "HttpCapitals", "HTTP://api.example.org", true },
        RootCase { "HttpLanAddress", "http://192.168.1.20:8765", true },
        RootCase { "HttpPublicAddress", "http://203.0.113.7", true },
        RootCase { "HttpIpv6Address", "http://[2001:db8::1]:8765", true },
        RootCase { "HttpWithUserInfo", "http://kiosk:secret@api.example.org", true },
        RootCase { "HttpLookalikeHost", "http://127.0.0.1.example.org", true },
        RootCase { "HttpLocalhostLookalike", "http://localhost.example.org", true },
        RootCase { "Loopback", "http://127.0.0.1:8765", false },
        RootCase { "LoopbackRange", "http://127.45.6.7", false },
        RootCase { "LoopbackIpv6", "http://[::1]:8765", false },
        RootCase { "Localhost", "http://localhost:8765", false },
        RootCase { "LocalhostCapitals", "http://LocalHost", false },
        RootCase { "Empty", "", false }),
    [](const auto &info) { return std::string(info.param.name); });

// The line is printed once, when the installation's addresses are read at start.
class PlainHttpRootAtStart : public ::testing::TestWithParam<std::pair<const char *, int>>
{
};

TEST_P(PlainHttpRootAtStart, PrintsOneLine)
{
    QTemporaryDir dir;
    writeJsonFile(dir.filePath("environment_values/environment.json"),
        QJsonObject { { "QRLandingPage", "https://q.example.org" }, { "ApiRoot", GetParam().first },
            { "kelvoRoot", "https://k.example.org" } });
    qputenv("ROSTELA_ASSET_DIR", dir.path().toUtf8());
    g_rootWarnings.clear();
    const auto previous = qInstallMessageHandler(keepRootWarning);
    runSync(FFDevEnvironmentValues::instance().initialize());
    qInstallMessageHandler(previous);
    qunsetenv("ROSTELA_ASSET_DIR");
    EXPECT_EQ(FFDevEnvironmentValues::instance().ApiRoot, QString::fromLatin1(GetParam().first));
    EXPECT_EQ(g_rootWarnings.filter(QStringLiteral("unencrypted")).size(), GetParam().second) << g_rootWarnings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roots, PlainHttpRootAtStart,
    ::testing::Values(std::pair { "http://api.example.org", 1 }, std::pair { "http://127.0.0.1:8765", 0 },
        std::pair { "https://api.example.org", 0 }),
    [](const auto &info) { return std::to_string(info.index); });
