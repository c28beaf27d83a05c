// A first download over links of every pace: the time limit is on silence
// and crawling, not on how long an answer takes (1 s here).
#include "data/school_data.h"
#include "data/server_answers.h"
#include "support/slow_reader.h"
#include "sync/sync_lock.h"
#include "sync_fixture.h"

#include <QJsonArray>
#include <QTest>

namespace {

enum class Pace { Steady, Drip, Silent, StopsHalfway };

struct LinkCase
{
    const char *name;
    Pace pace;
    bool completes;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlowLink : public SyncFixture, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        SchoolDataOptions options;
        options.people = 200;
        server.loadData(serverAnswers(generateSchoolData(options)));
    }

    QByteArray attendanceAnswer() const
    {
        return QJsonDocument(server.data(QStringLiteral("/api/attendance")).toArray()).toJson(QJsonDocument::Compact);
    }

    qint64 loggedTime() { return count("SELECT COUNT(*) FROM SyncLog WHERE SyncTrack = 3 AND SyncDate IS NOT NULL"); }
};

TEST_P(SlowLink, TheLargestAnswerOfAFirstDownload)
{
    const LinkCase &c = GetParam();
    const QByteArray answer = attendanceAnswer();
    const qsizetype rows = server.data(QStringLiteral("/api/attendance")).toArray().size();
    ASSERT_GT(answer.size(), 50 * 1024);
    ScriptedReply reply;
    switch (c.pace) {
    case Pace::Steady:
        // The whole answer takes about 2.5 times the limit, far above the floor of 1 KiB a second.
        reply = ScriptedReply::paced(answer.size() * 2 / 5);
        break;
    case Pace::Drip:
        reply = ScriptedReply::dripping(200);
        break;
    case Pace::Silent:
        reply = ScriptedReply::hanging();
        break;
    case Pace::StopsHalfway:
        reply = ScriptedReply::stoppedHalfway();
        break;
    }
    server.script("GET", QStringLiteral("/api/attendance"), reply);

    sync(3); // bounded: a request that never ends fails here with a message

    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/api/attendance")).size(), 1);
    EXPECT_FALSE(SyncSingleton::instance().running());
    if (c.completes) {
        EXPECT_EQ(loggedTime(), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), rows);
        return;
    }
    EXPECT_EQ(loggedTime(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    // No clean-up follows a failed run: its lock is free at once.
    EXPECT_TRUE(syncLockIsFree()) << "the run's lock is free";
    if (c.pace != Pace::Silent) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == 1; }, 5000)) << "the answer was cut short";
    }
}

INSTANTIATE_TEST_SUITE_P(Paces, SlowLink,
    ::testing::Values(LinkCase { "SteadyAndSlowCompletes", Pace::Steady, true },
        LinkCase { "DripFails", Pace::Drip, false }, LinkCase { "SilentServerFails", Pace::Silent, false },
        LinkCase { "StopHalfwayFails", Pace::StopsHalfway, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A note the server reads at 25 times the floor goes up once: the run waits
// while the server is still reading, and the next runs have nothing to send.
TEST_F(SyncFixture, ANoteTheServerReadsSlowlyReachesItOnce)
{
    constexpr qint64 kNoteBytes = 60 * 1024; // more than twice the 1 s window at this pace
    SlowReader reader(server.port(), 25 * 1024);
    ASSERT_TRUE(reader.listen());
    FFDevEnvironmentValues::instance().ApiRoot = reader.root();
    const QString note(kNoteBytes, QLatin1Char('n'));
    exec("INSERT INTO StudentNote VALUES (5, 3, '2026-12-15T10:00:00', ?, 'kiosk', 0)", { note });

    for (int run = 0; run < 3; ++run)
        sync(2);
    // Whatever is still on its way reaches the server before the copies are counted.
    reader.takeEverything();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.settled(); }, 10000));
    QCoreApplication::processEvents();

    qsizetype copies = 0;
    for (const RecordedRequest &r : server.requestsTo("POST", QStringLiteral("/api/person/5/note")))
        copies += r.body.contains(note.toUtf8()) ? 1 : 0;
    RecordProperty("copiesTheServerGot", int(copies));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM StudentNote"), 1);
}

} // namespace
