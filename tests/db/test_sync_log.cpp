/*
 * Tests the sync log and per-table sync states through the database actions on a set-up file. It
 * covers which date each sync track reports, how a row's SyncComplete value moves, which table
 * names are accepted, the table count listing, and which states count as data waiting to upload.
 * Most tests use the SyncLog fixture, which opens the file in SetUp and reads dates back through
 * logged(). The last test instead runs the free actions against the process-wide manager on a
 * second file, which it opens and closes itself.
 */
#include "db_fixture.h"

#include "db/database_actions.h"

class SyncLog : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        openAndSetUp();
    }
    // Reads one track's date through getSyncLog, which is expected to return exactly one row even
    // on an empty log; a missing row fails the check but still yields nullopt, so the caller's own
    // comparison runs too.
    std::optional<QString> logged(qint64 track)
    {
        const auto rows = runSync(db().getSyncLog(track));
        EXPECT_EQ(rows.size(), 1);
        return rows.isEmpty() ? std::nullopt : rows.first().syncDate();
    }
};

TEST_F(SyncLog, AnEmptyLogGivesOneRowWithNoDate)
{
    EXPECT_EQ(logged(3), std::nullopt);
}

// Expected rule: a track reports the newest date among itself and every higher track. Trace: with
// tracks 3 and 4 logged, tracks 1 and 3 see 03-02; after track 2 gets 03-05, track 2 sees 03-05
// while track 4, with nothing above it, keeps 03-02.
TEST_F(SyncLog, HigherTracksCountForLowerOnes)
{
    runSync(db().addSyncLog(QStringLiteral("2026-03-01T10:00:00"), 3));
    runSync(db().addSyncLog(QStringLiteral("2026-03-02T10:00:00"), 4));
    EXPECT_EQ(logged(3), QStringLiteral("2026-03-02T10:00:00"));
    EXPECT_EQ(logged(1), QStringLiteral("2026-03-02T10:00:00"));
    runSync(db().addSyncLog(QStringLiteral("2026-03-05T10:00:00"), 2));
    EXPECT_EQ(logged(4), QStringLiteral("2026-03-02T10:00:00")); // track 4 ignores lower tracks
    EXPECT_EQ(logged(2), QStringLiteral("2026-03-05T10:00:00"));
}

TEST_F(SyncLog, ANullDateResetsTheTrackOnly)
{
    runSync(db().addSyncLog(QStringLiteral("2026-03-01T10:00:00"), 3));
    runSync(db().addSyncLog(QStringLiteral("2026-02-01T10:00:00"), 4));
    // A null date overwrites track 3's row rather than adding one, and the null is then passed
    // over, so track 3 falls back to track 4's older date.
    runSync(db().addSyncLog(std::nullopt, 3));
    EXPECT_TRUE(raw()->scalar("SELECT SyncDate FROM SyncLog WHERE SyncTrack = 3").isNull());
    EXPECT_EQ(count("SELECT count(*) FROM SyncLog"), 2); // replaced, not added
    EXPECT_EQ(logged(3), QStringLiteral("2026-02-01T10:00:00"));
}

TEST_F(SyncLog, SyncTableMovesOnlyTheOldState)
{
    raw()->executeBatch("INSERT INTO SessionPerson (SessionId, PersonId, SyncComplete) VALUES (?, ?, ?)",
        { { 1, 1, 0 }, { 1, 2, 1 }, { 1, 3, 4 }, { 1, 4, 400 }, { 1, 5, 0 }, { 1, 6, 2 } });
    // Only rows at the third argument's state (0) move to the second (2); states 1, 4, 400 and the
    // existing 2 stay, so persons 1 and 5 end at 2.
    runSync(db().syncTable(2, 0, SyncTable::SessionPerson));
    const auto rows = raw()->query("SELECT SyncComplete FROM SessionPerson ORDER BY PersonId");
    QList<qint64> states;
    for (const auto &r : rows)
        states << r.intValue("SyncComplete").value();
    EXPECT_EQ(states, (QList<qint64> { 2, 1, 4, 400, 2, 2 }));
}

TEST(SyncTableNames, OnlyTheTablesWithSyncCompleteAreNamed)
{
    EXPECT_EQ(syncTableFromName("StudentNote"), SyncTable::StudentNote);
    EXPECT_EQ(syncTableFromName("SessionInstance"), SyncTable::SessionInstance);
    // Names match exactly and only for the listed tables: a table without SyncComplete, a name
    // followed by extra SQL, and a different letter case all give nullopt.
    EXPECT_EQ(syncTableFromName("Client"), std::nullopt);
    EXPECT_EQ(syncTableFromName("Person; DROP TABLE Person"), std::nullopt);
    EXPECT_EQ(syncTableFromName("person"), std::nullopt);
}

TEST_F(SyncLog, SyncTableWorksOnEveryNamedTable)
{
    // The loop casts each integer back to SyncTable, so it relies on the enumerators running from
    // 0 up to StudentNote without gaps; an enumerator placed after StudentNote would go untested.
    for (int t = 0; t <= int(SyncTable::StudentNote); ++t)
        EXPECT_NO_THROW(runSync(db().syncTable(2, 0, SyncTable(t)))) << syncTableName(SyncTable(t));
}

TEST_F(SyncLog, TableCountsListTwentyFiveLabelsInCharacterOrder)
{
    raw()->executeScript("INSERT INTO Client (ClientId, ClientName) VALUES (1, 'A'), (2, 'B');"
                         "INSERT INTO Barcode VALUES (1, 'X')");
    const auto rows = runSync(db().getTableCounts());
    // ASSERT stops the test on a wrong count, so the indexing below never runs on a short list.
    ASSERT_EQ(rows.size(), 25);
    QStringList labels;
    for (const auto &r : rows)
        labels << r.tableName();
    // Labels sort by character, so "Client Person" comes before "Clients" because a space sorts
    // before 's'.
    EXPECT_EQ(labels,
        (QStringList { "Agreements", "Appointment", "Attendance", "Barcode", "Client Person", "Clients",
            "Emergency Contact", "Grade", "Interest", "Licence", "Lookup Gender", "Lookup Medical Condition",
            "Medical Condition", "Package", "Package Person", "Package Session", "People", "Prospect Source",
            "Prospect Stage", "Session Instances", "Session Locations", "Session Note", "Session Person",
            "Student Note", "Tag" }));
    // Counts follow the script above: two Client rows, one Barcode row, and the empty Tag table
    // still listed with 0.
    EXPECT_EQ(rows[labels.indexOf("Clients")].recordCount(), 2);
    EXPECT_EQ(rows[labels.indexOf("Barcode")].recordCount(), 1);
    EXPECT_EQ(rows[labels.indexOf("Tag")].recordCount(), 0);
}

// One upload case: name labels the generated test and its printed parameter, insert is the script
// run first, and waiting is the expected anyDataToUpload result.
struct WaitingCase
{
    const char *name;
    const char *insert;
    bool waiting;
};
inline void PrintTo(const WaitingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PendingUploads : public SyncLog, public ::testing::WithParamInterface<WaitingCase>
{
};

// Per the cases below, SyncComplete 0 and 2 count as waiting while 1, 4 and 400 do not, and
// SessionInstance is not checked even at 0.
TEST_P(PendingUploads, CountRowsAtZeroOrTwoOnly)
{
    raw()->executeScript(GetParam().insert);
    EXPECT_EQ(runSync(db().anyDataToUpload()), GetParam().waiting);
}

// Each case's name becomes its test-name suffix, so names must stay unique; the Empty case runs a
// plain SELECT so nothing is inserted.
INSTANTIATE_TEST_SUITE_P(States, PendingUploads,
    ::testing::Values(WaitingCase { "Empty", "SELECT 1", false },
        WaitingCase { "AttendanceNew", "INSERT INTO Attendance VALUES (1, 1, '2026-01-01', 1, 0, 0)", true },
        WaitingCase { "AttendanceMidSync", "INSERT INTO Attendance VALUES (1, 1, '2026-01-01', 1, 0, 2)", true },
        WaitingCase { "AttendanceSynced", "INSERT INTO Attendance VALUES (1, 1, '2026-01-01', 1, 0, 1)", false },
        WaitingCase { "AttendanceRefused", "INSERT INTO Attendance VALUES (1, 1, '2026-01-01', 1, 0, 400)", false },
        WaitingCase { "SessionPersonStale", "INSERT INTO SessionPerson VALUES (1, 1, 4)", false },
        WaitingCase { "Appointment",
            "INSERT INTO Appointment VALUES (-1, 1, 1, NULL, 'A', '2026-01-01', '09:00 - 10:00', 0, 0)", true },
        WaitingCase { "EmergencyContact", "INSERT INTO EmergencyContact VALUES (-1, 1, 'Pat', NULL, '0', 0)", true },
        WaitingCase { "MedicalCondition", "INSERT INTO MedicalCondition VALUES (1, 2, 0)", true },
        WaitingCase { "Person",
            "INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, "
            "PhoneOptIn, SyncComplete) VALUES (-1, 14, 1, 'A', 'B', 1, 0, 0, 0)",
            true },
        WaitingCase { "SessionNote", "INSERT INTO SessionNote VALUES (1, '2026-01-01T00:00:00', 'n', 'u', 0)", true },
        WaitingCase { "SessionPerson", "INSERT INTO SessionPerson VALUES (1, 1, 0)", true },
        WaitingCase {
            "StudentNote", "INSERT INTO StudentNote VALUES (1, 1, '2026-01-01T00:00:00', 'n', 'u', 2)", true },
        // SessionInstance carries SyncComplete but is never uploaded.
        WaitingCase { "SessionInstanceIgnored",
            "INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, "
            "SyncComplete) VALUES (1, '2026-01-01', 2, 0)",
            false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SyncLog, TheFreeActionUsesTheProcessManager)
{
    // The process-wide manager on a file of its own.
    const QString path = m_dir.filePath("process.db");
    // The manager gets its own file, so the free actions never touch the fixture's connection.
    runSync(SQLiteManager::instance().initialize(path));
    runSync(setupDatabase());
    EXPECT_FALSE(runSync(anyDataToUpload()));
    // The row is written through a separate connection, yet the manager's next check must still
    // see it.
    SqliteDatabase::open(path)->execute("INSERT INTO SessionPerson VALUES (1, 1, 0)");
    EXPECT_TRUE(runSync(anyDataToUpload()));
    // After clearDatabase no row is left waiting to upload.
    runSync(clearDatabase());
    EXPECT_FALSE(runSync(anyDataToUpload()));
    // Closing the singleton keeps it from staying open into later tests.
    runSync(SQLiteManager::instance().close());
}
