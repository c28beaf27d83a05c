// The background task's exit code tells its scheduler whether the run did
// its work: a run whose request or write failed, or whose credentials were
// refused, is a failure; a run put off for a reason that passes by itself
// (no answer yet, the lock held elsewhere) is not.
#include "sync_fixture.h"
#include "support/child_process.h"

#include <functional>

namespace {

struct Outcome
{
    const char *name;
    std::function<void(StandInServer &)> script;
    bool succeeds;
};

void PrintTo(const Outcome &c, std::ostream *os)
{
    *os << c.name;
}

class BackgroundOutcome : public SyncFixture, public ::testing::WithParamInterface<Outcome>
{
};

} // namespace

TEST_P(BackgroundOutcome, ItsExitCodeSaysWhetherTheRunDidItsWork)
{
    // A check-in waits, so every run has an upload to make.
    exec("INSERT INTO Attendance VALUES (1000, 10, '2026-12-15', 1, 0, 0)");
    GetParam().script(server);
    std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":3})"));
    const int code = ended(*task);
    if (GetParam().succeeds)
        EXPECT_EQ(code, 0);
    else
        EXPECT_NE(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, BackgroundOutcome,
    ::testing::Values(Outcome { "Clean", [](StandInServer &) {}, true },
        Outcome { "UploadRefused",
            [](StandInServer &s) { s.script("PUT", "/api/attendance", ScriptedReply::withStatus(500)); }, false },
        Outcome { "UploadUnanswered",
            [](StandInServer &s) { s.script("PUT", "/api/attendance", ScriptedReply::closedUnanswered()); },
            false },
        Outcome { "ImportFailed",
            [](StandInServer &s) { s.script("GET", "/api/person", ScriptedReply::withStatus(500)); }, false },
        Outcome { "CredentialsRefused",
            [](StandInServer &s) {
                s.script("GET", "/api/applicationsetting", ScriptedReply::withStatus(401));
                s.script("POST", "/api/security", ScriptedReply::withStatus(401));
            },
            false },
        // No answer to the sign-in check: put off until the server answers.
        Outcome { "SignInCheckUnanswered",
            [](StandInServer &s) {
                s.script("GET", "/api/applicationsetting", ScriptedReply::closedUnanswered());
                s.script("POST", "/api/security", ScriptedReply::closedUnanswered());
            },
            true }),
    [](const auto &info) { return std::string(info.param.name); });
