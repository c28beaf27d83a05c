/*
 * Runs the built executable as a child process with a background-task option, then checks its exit
 * code and what it writes, with one case for each row of the table at the end. Each case gets a
 * new temporary folder holding environment and installation JSON files that point at a loopback
 * address and a file secure store. The child finds these files through ROSTELA_ASSET_DIR and runs
 * on the offscreen Qt platform.
 */
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct EntryCase
{
    const char *name;
    QStringList arguments;
    int exitCode;
    const char *stdoutHas;  // nullptr: nothing expected
    // Text that must not appear in standard output; stderrHas is text that must appear in standard
    // error.
    const char *stdoutLacks;
    const char *stderrHas;
    bool blockDatabase = false; // a file stands where the database folder should be
};

// Lets gtest print a failing case by its name alone.
void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << c.name;
}

class BackgroundEntry : public ::testing::TestWithParam<EntryCase>
{
protected:
    void SetUp() override
    {
        // mkpath makes assets and environment_values together, so the writes below have their
        // folder.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("assets/environment_values")));
        write("assets/environment_values/environment.json",
              R"({"QRLandingPage":"http://127.0.0.1:9/q","ApiRoot":"http://127.0.0.1:9","kelvoRoot":"http://127.0.0.1:9"})");
        // The store file lies inside the temporary folder, so the child writes nothing outside it.
        write("assets/environment_values/installation.json",
              QStringLiteral(R"({"SecureStore":"file","SecureStoreFile":"%1"})").arg(dir.filePath("store.json")).toUtf8());
    }
    // A failed ASSERT here returns only from this helper, so the calling test goes on.
    void write(const QString &relative, const QByteArray &content)
    {
        QFile f(dir.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
};

TEST_P(BackgroundEntry, AnswersForEachTaskAndInput)
{
    const EntryCase &c = GetParam();
    // Written after SetUp, this plain file takes the name the database folder needs.
    if (c.blockDatabase)
        write("assets/sqlite_db_files", "not a folder");
    ChildProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ROSTELA_ASSET_DIR", dir.filePath("assets"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.start(QStringLiteral(ROSTELA_EXE), c.arguments);
    // The test stops here if the child has not ended in time, before any output is read.
    ASSERT_TRUE(child.endWithin(30000));
    const QString out = QString::fromUtf8(child.standardOutput());
    const QString err = QString::fromUtf8(child.standardError());
    // NormalExit rules out a crash before the exit code is compared.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), c.exitCode);
    if (c.stdoutHas) {
        EXPECT_TRUE(out.contains(QLatin1String(c.stdoutHas))) << "standard output lacks " << c.stdoutHas;
    }
    if (c.stdoutLacks) {
        EXPECT_FALSE(out.contains(QLatin1String(c.stdoutLacks))) << "standard output has " << c.stdoutLacks;
    }
    if (c.stderrHas) {
        EXPECT_TRUE(err.contains(QLatin1String(c.stderrHas))) << "standard error lacks " << c.stderrHas;
    }
}

// Exit code 0 means answered, 2 means refused input or a usage error, and 1 means failed. For
// example, {"track":"3"} gives 1, and an unknown task gives 0 without any sync text.
INSTANTIATE_TEST_SUITE_P(
    Tasks, BackgroundEntry,
    ::testing::Values(
        EntryCase{"periodic_task_track_3",
                  {"--background-task", "com-varn-attendanceSync", "--input", R"({"track":3})"},
                  0, "sync of track 3", nullptr, nullptr},
        EntryCase{"sync_now_without_input_is_track_1", {"--background-task", "com-varn-attendanceSyncNow"}, 0,
                  "sync of track 1", nullptr, nullptr},
        EntryCase{"input_without_track_is_track_1",
                  {"--background-task", "iOSPerformFetch", "--input", R"({"other":4})"}, 0, "sync of track 1",
                  nullptr, nullptr},
        EntryCase{"unknown_task_answers_at_once", {"--background-task", "com-other", "--input", R"({"track":3})"},
                  0, nullptr, "sync of track", nullptr},
        EntryCase{"malformed_input_is_refused",
                  {"--background-task", "com-varn-attendanceSync", "--input", "{track:3"}, 2, nullptr,
                  "sync of track", "--input is not a JSON object"},
        EntryCase{"track_not_an_integer_fails",
                  {"--background-task", "com-varn-attendanceSync", "--input", R"({"track":"3"})"}, 1, nullptr,
                  "sync of track", "failed"},
        EntryCase{"database_that_cannot_open_fails",
                  {"--background-task", "com-varn-attendanceSync", "--input", R"({"track":3})"}, 1, nullptr,
                  "sync of track", "failed", true},
        EntryCase{"missing_task_name_is_a_usage_error", {"--background-task"}, 2, nullptr, nullptr, "usage"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
