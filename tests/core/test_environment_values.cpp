/*
 * Tests FFDevEnvironmentValues::loadFrom on a range of environment.json contents, capturing Qt
 * messages during each load. Fields are read in the order QRLandingPage, ApiRoot, kelvoRoot. The
 * first missing or non-text field stops the load: earlier fields are kept, later ones stay empty,
 * and one line starting "Error loading environment values: " is printed.
 */
#include "core/environment_values.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList g_messages;
void capture(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

struct EnvCase
{
    const char *name;
    const char *content; // nullptr: no file
    const char *qrLandingPage;
    const char *apiRoot;
    const char *kelvoRoot;
    bool reportsError;
};

// Lets gtest show the case name instead of the raw struct bytes in failure output.
void PrintTo(const EnvCase &c, std::ostream *os)
{
    *os << c.name;
}

class EnvironmentLoading : public ::testing::TestWithParam<EnvCase>
{
};

TEST_P(EnvironmentLoading, KeepsWhatLoadedBeforeTheFailure)
{
    const EnvCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("environment.json"));
    if (c.content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    FFDevEnvironmentValues values;
    g_messages.clear();
    // The previous handler is restored straight after the load, so only messages from loadFrom are
    // counted.
    const auto previous = qInstallMessageHandler(capture);
    values.loadFrom(path);
    qInstallMessageHandler(previous);

    EXPECT_EQ(values.QRLandingPage, QString::fromUtf8(c.qrLandingPage));
    EXPECT_EQ(values.ApiRoot, QString::fromUtf8(c.apiRoot));
    EXPECT_EQ(values.kelvoRoot, QString::fromUtf8(c.kelvoRoot));
    // filter matches the prefix anywhere in a line, so the startsWith check below also requires it
    // at the start of the first message.
    const qsizetype errors = g_messages.filter(QStringLiteral("Error loading environment values: ")).size();
    EXPECT_EQ(errors, c.reportsError ? 1 : 0);
    if (c.reportsError) {
        EXPECT_TRUE(g_messages.first().startsWith(QStringLiteral("Error loading environment values: ")));
    }
}

// A missing file, text that is not JSON and a top-level array all leave every field empty. In
// lacks_api_root, kelvoRoot is present in the file but still reads empty, because loading stopped
// at ApiRoot.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentLoading,
    ::testing::Values(
        EnvCase{"complete", R"({"QRLandingPage":"https://q","ApiRoot":"https://api","kelvoRoot":"https://k"})",
                "https://q", "https://api", "https://k", false},
        EnvCase{"missing_file", nullptr, "", "", "", true},
        EnvCase{"not_json", "ApiRoot=https://api", "", "", "", true},
        EnvCase{"array", R"(["https://api"])", "", "", "", true},
        EnvCase{"lacks_api_root", R"({"QRLandingPage":"https://q","kelvoRoot":"https://k"})", "https://q", "", "",
                true},
        EnvCase{"api_root_not_text", R"({"QRLandingPage":"https://q","ApiRoot":5,"kelvoRoot":"https://k"})",
                "https://q", "", "", true},
        EnvCase{"lacks_kelvo_root", R"({"QRLandingPage":"https://q","ApiRoot":"https://api"})", "https://q",
                "https://api", "", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
