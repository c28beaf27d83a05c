/*
 * Tests how the setup brings a file to schema version 20 through the numbered steps and how it
 * treats files it must not change. kExpectedSchema is the version 20 schema in the form schemaDump
 * gives. buildFixture makes a file at any version by running steps from a bare Version table, so a
 * test can start where an older file stood. seedRows puts one row with position-derived values
 * into each table. The FromVersion tests then use kAddedColumns and lastDroppingStep to work out
 * which rows a migration must keep, drop or extend. Other tests cover commit counts, unknown or
 * non-integer versions, foreign files, a step that fails part-way, a full disk, and the
 * overtraining view.
 */
#include "db_fixture.h"
#include "support/test_files.h"
#include "schema_dump.h"

#include "db/database_error.h"
#include "db/queries/query_indexes.h"

#include <map>
#include <sqlite3.h>

namespace {
// Version 20, written out table by table.
const QStringList kExpectedSchema = {
    "Agreement: AgreementRef text pk1, StartDate text not null, PayerFirstName text not null, PayerLastName text not "
    "null, "
    "PayerMobile text not null, PayerEmail text not null",
    "AppSetting: ClientId integer not null, Key text not null, Value text not null; unique(ClientId, Key)",
    "Appointment: AppointmentId integer not null pk1, ClientId integer not null, PersonId integer not null pk2, "
    "SessionId integer, AppointmentName text not null, SessionDate text not null, SessionTime text not null, "
    "Attended integer not null, SyncComplete integer not null",
    "Attendance: PersonId integer not null, SessionId integer not null, SessionDate text not null, Attended integer "
    "not "
    "null, Booked integer not null, SyncComplete integer not null; unique(PersonId, SessionId, SessionDate)",
    "Barcode: PersonId integer not null, Barcode text not null; unique(PersonId, Barcode)",
    "Client: ClientId integer pk1, ClientName text not null, AllowOvertraining integer not null default 0",
    "ClientPerson: ClientId integer not null, PersonId integer not null, RoleId integer not null; unique(ClientId, "
    "PersonId, RoleId)",
    "EmergencyContact: EmergencyContactId integer pk1, PersonId integer not null, ContactName text not null, Relation "
    "text, Phone text not null, SyncComplete integer not null",
    "Grade: PersonId integer not null, GradeId integer not null, Description text not null, Style text not null; "
    "unique(PersonId, GradeId)",
    "Interest: PersonId integer not null, Description text not null; unique(PersonId, Description)",
    "Licence: PersonId integer not null, Description text not null, ExpiryDate text; unique(PersonId, Description)",
    "LookupGender: GenderId integer pk1, Description text not null",
    "LookupMedicalCondition: ClientId integer not null, MedicalConditionId integer not null, Description text not "
    "null; "
    "unique(ClientId, MedicalConditionId)",
    "MedicalCondition: PersonId integer not null, MedicalId integer not null, SyncComplete integer not null; "
    "unique(PersonId, MedicalId)",
    "Package: PackageId integer pk1, Name text, WeeklySessions integer, MonthlySessions integer",
    "PackagePerson: PersonId integer not null, PackageId integer not null; unique(PersonId, PackageId)",
    "PackageSession: SessionId integer not null, PackageId integer not null; unique(SessionId, PackageId)",
    "Person: PersonId integer pk1, RoleId integer not null, GenderId integer not null, FirstName text not null, "
    "Surname "
    "text not null, AgreementNo integer, DateOfBirth text, DateAdded text, Email text, Status integer not null, "
    "EmailOptIn integer not null, Phone text, PhoneOptIn integer not null, Source text, ImageUrl text, PhotoConsent "
    "integer not null default 0, SyncComplete integer not null, MissedPayment integer not null default 0, DateLeft "
    "text",
    "PersonNew: PersonId integer pk1, ClientId integer not null, SourceId integer, StageId integer",
    "ProspectSource: SourceId integer pk1, ClientId integer, SourceName text not null",
    "ProspectStage: StageId integer not null, ClientId integer not null, StageName text not null, SortOrder integer "
    "not "
    "null; unique(StageId, ClientId)",
    "SessionInstance: SessionId integer not null, SessionDate text not null, SessionType integer not null, LocationId "
    "integer, Time text, Name text, ClientId integer not null default 0, Capacity integer, IsOpen integer not null "
    "default 1, SyncComplete integer not null default 1, BookingCondition integer not null default 1; "
    "unique(SessionId, SessionDate)",
    "SessionLocation: LocationId integer not null, ClientId integer not null, LocationName text not null; "
    "unique(LocationId, ClientId)",
    "SessionNote: SessionId integer not null, CreatedDate text not null, Note text not null, UserName text not null, "
    "SyncComplete integer not null",
    "SessionPerson: SessionId integer not null, PersonId integer not null, SyncComplete integer not null; "
    "unique(SessionId, PersonId)",
    "StudentNote: PersonId integer not null, ClientId integer not null, CreatedDate text not null, Note text not null, "
    "UserName text not null, SyncComplete integer not null",
    "SyncLog: SyncTrack integer not null, SyncDate text; unique(SyncTrack)",
    "Tag: PersonId integer not null, Description text not null, Colour text not null; unique(PersonId, Description)",
    "UnansweredCreate: Kind text not null pk1, RowKey text not null pk2, SentAt text not null, KnownIds text not null",
    "Version: DBVersion integer pk1",
    "view vwPeopleOvertraining",
};

// Creates a file at `version` the way the steps would have left it.
void buildFixture(const QString &path, int version)
{
    // Starts from a Version row of 0 and runs steps 0 to version - 1, so step n takes a file from
    // version n to n + 1. Version 0 runs no step, and version 20 runs all twenty.
    auto db = SqliteDatabase::open(path);
    db->executeScript("CREATE TABLE Version (DBVersion integer primary key); INSERT INTO Version VALUES (0)");
    for (int n = 0; n < version; ++n)
        performMigrationStep(*db, n);
}

int versionOf(const QString &path)
{
    auto db = SqliteDatabase::open(path);
    // A file whose version cannot be read gives -1.
    return readSchemaVersion(*db).value_or(-1);
}

// A column added by a later step, with the value an existing row gets.
struct AddedColumn
{
    const char *table;
    const char *column;
    // The step that adds the column.
    int step;
    // The value a row that existed before that step holds in the column afterwards: the column
    // default, or null where there is none.
    QVariant value;
};
// Example: a row seeded at version 9 has no AllowOvertraining column, and step 9 gives it 0. A row
// seeded at version 10 already has the column and keeps its seeded value.
const AddedColumn kAddedColumns[] = {
    { "SessionInstance", "ClientId", 1, qint64(0) },
    { "SessionInstance", "Capacity", 5, QVariant() },
    { "SessionInstance", "IsOpen", 8, qint64(1) },
    { "Client", "AllowOvertraining", 9, qint64(0) },
    { "Person", "MissedPayment", 13, qint64(0) },
    { "SessionInstance", "SyncComplete", 16, qint64(1) },
    { "SessionInstance", "BookingCondition", 17, qint64(1) },
    { "Person", "DateLeft", 18, QVariant() },
};

// The step that last dropped the table's rows (-1: none does). Appointment
// goes in steps 7 and 10; step 19 keeps its rows.
int lastDroppingStep(const QString &table)
{
    // A table dropped at step s loses the seeded rows of any start at version s or below. For
    // example, Person at 7: a start from 7 runs step 7 and ends empty, while a start from 8 keeps
    // its row.
    static const std::map<QString, int> drops = {
        { "Package", 4 },
        { "Grade", 6 },
        { "Person", 7 },
        { "Appointment", 10 },
        { "Tag", 12 },
        { "Agreement", 15 },
    };
    auto it = drops.find(table);
    return it == drops.end() ? -1 : it->second;
}

// One row per table that exists, a value per column by declared type.
QMap<QString, SqliteRow> seedRows(SqliteDatabase &db)
{
    QMap<QString, SqliteRow> seeded;
    for (const SqliteRow &t : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Version'")) {
        const QString table = t.textValue("name").value();
        QStringList names, marks;
        QVariantList values;
        int i = 0;
        for (const SqliteRow &c : db.query("SELECT name, type FROM pragma_table_info(?)", { table })) {
            const QString col = c.textValue("name").value();
            names << col;
            marks << "?";
            // i counts columns from 1, so integer columns get 11, 12 and so on. A step that moves
            // a value into the wrong column therefore shows up as a different number.
            ++i;
            // Each text value is made from its table and column names and includes a quote, so a
            // step that copied rows as SQL text would not keep it intact.
            if (c.textValue("type").value().compare("integer", Qt::CaseInsensitive) == 0)
                values << QVariant(qint64(10 + i));
            else if (col == "Relation")
                values << QVariant(QString("Mother"));
            else
                values << QVariant(table + "." + col + " it's");
        }
        const std::string sql
            = ("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")").toStdString();
        // The statement is rethrown with the error, so the test output names the table that would
        // not take its row.
        try {
            db.execute(sql, values);
        } catch (const std::exception &e) {
            throw std::runtime_error(sql + ": " + e.what());
        }
        // The row is stored as read back, with any conversion SQLite applied, because later checks
        // compare against it.
        seeded.insert(table, db.query(("SELECT * FROM " + table).toStdString()).first());
    }
    return seeded;
}
}

// ---- a new file -----------------------------------------------------------

TEST_F(DbFixture, ANewFileReachesVersion20WithTheWholeSchema)
{
    openAndSetUp();
    auto check = raw();
    EXPECT_EQ(readSchemaVersion(*check), 20);
    // Exactly one Version row.
    EXPECT_EQ(check->scalar("SELECT count(*) FROM Version").toInt(), 1);
    EXPECT_EQ(schemaDump(*check), kExpectedSchema);
}

// The whole catalogue, indexes and the text of every entry included.
QStringList catalogue(SqliteDatabase &db)
{
    // Sorting by type and name lets two catalogues compare line by line whatever order their
    // entries were made in. An entry without SQL text, such as an automatic index, gives an empty
    // field.
    QStringList lines;
    for (const SqliteRow &r : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))
        lines << QStringList { r.textValue("type").value(), r.textValue("name").value(),
            r.textValue("tbl_name").value(), r.textValue("sql").value_or("") }
                     .join(" | ");
    return lines;
}

TEST_F(DbFixture, ANewFileGetsTheSameCatalogueAsTheStepsOneByOne)
{
    openAndSetUp();
    const QString reference = m_dir.filePath("reference.db");
    // The reference runs every step and then the index creation on its own, so it is the
    // step-by-step result the one-pass setup must match.
    buildFixture(reference, 20);
    auto expected = SqliteDatabase::open(reference);
    performCreateQueryIndexes(*expected);
    auto actual = raw();
    EXPECT_EQ(catalogue(*actual), catalogue(*expected));
    // group_concat joins every Version row, so a second row would show up as more than the single
    // 20.
    EXPECT_EQ(actual->scalar("SELECT group_concat(DBVersion) FROM Version").toString(), "20");
}

// Counts each commit on the connection. Returning 0 lets the commit go ahead; a non-zero return
// would turn it into a rollback.
int commitHook(void *commits)
{
    ++*static_cast<int *>(commits);
    return 0;
}

TEST_F(DbFixture, ANewFileIsSetUpInOneCommit)
{
    auto db = SqliteDatabase::open(m_path);
    int commits = 0;
    // The hook sees only the commits made by the setup between installing it and removing it
    // below.
    sqlite3_commit_hook(db->handle(), commitHook, &commits);
    int stepsRun = 0;
    performSetupDatabase(*db, [&stepsRun](int) { ++stepsRun; });
    sqlite3_commit_hook(db->handle(), nullptr, nullptr);
    // All twenty steps run for a new file, yet they land in a single commit.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(stepsRun, 20);
    EXPECT_EQ(readSchemaVersion(*db), 20);
    EXPECT_EQ(schemaDump(*db), kExpectedSchema);
}

TEST_F(DbFixture, AnOlderFileCommitsEachStepOnItsOwn)
{
    // Built at 17, so steps 17, 18 and 19 are still to run.
    buildFixture(m_path, 17);
    auto db = SqliteDatabase::open(m_path);
    int commits = 0;
    sqlite3_commit_hook(db->handle(), commitHook, &commits);
    performSetupDatabase(*db);
    sqlite3_commit_hook(db->handle(), nullptr, nullptr);
    // Steps 17, 18 and 19, the indexes: the entry check only reads.
    EXPECT_EQ(commits, 4);
    EXPECT_EQ(readSchemaVersion(*db), 20);
}

// A file that needs no step is only read: another program (the hourly
// sync, a backup tool) may hold its write lock meanwhile, and a file of a
// later version is not this code's to change.
struct NoWriteCase
{
    const char *name;
    int version;
};
inline void PrintTo(const NoWriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class NeedsNoStep : public DbFixture, public ::testing::WithParamInterface<NoWriteCase>
{
};

TEST_P(NeedsNoStep, RunsNoStepAndWritesNothingWhileAnotherConnectionWrites)
{
    buildFixture(m_path, 20);
    {
        // The file is made current with its indexes, and then its version is set to the case's
        // value.
        auto fixture = raw();
        performCreateQueryIndexes(*fixture);
        fixture->execute("UPDATE Version SET DBVersion = ?", { GetParam().version });
        if (GetParam().version != 20)
            fixture->execute("DROP INDEX ixBarcodeCode"); // an unknown version's own choice
    }
    const QStringList before = schemaDump(*raw());
    // The count taken before the setup, to compare with the count after it.
    const quint32 writesBefore = committedWrites(m_path);

    auto other = raw();
    // BEGIN IMMEDIATE takes the write lock and holds it while the setup runs, so the setup has to
    // finish without writing.
    other->execute("BEGIN IMMEDIATE");
    other->execute("INSERT INTO LookupGender (GenderId, Description) VALUES (99, 'theirs')");
    int stepsRun = 0;
    auto db = SqliteDatabase::open(m_path);
    EXPECT_NO_THROW(performSetupDatabase(*db, [&stepsRun](int) { ++stepsRun; }));
    other->execute("COMMIT");

    EXPECT_EQ(stepsRun, 0);
    EXPECT_EQ(versionOf(m_path), GetParam().version);
    EXPECT_EQ(committedWrites(m_path), writesBefore + 1); // theirs alone
    EXPECT_EQ(schemaDump(*raw()), before);
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender WHERE GenderId = 99"), 1);
}

// -1 lies below the first step's version 0, and 25 above the current 20.
INSTANTIATE_TEST_SUITE_P(Versions, NeedsNoStep,
    ::testing::Values(NoWriteCase { "Current", 20 }, NoWriteCase { "Later", 25 }, NoWriteCase { "BelowTheFirst", -1 }),
    [](const auto &info) { return std::string(info.param.name); });

// A version this code does not know, above its own or below the first, that
// dropped what this code reads cannot be used: it says what is missing, and
// is left as it is (no step runs on it).
struct UnknownVersionCase
{
    const char *name;
    int version;
    // The exact message the refusal must carry.
    const char *said;
};
inline void PrintTo(const UnknownVersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnknownVersion : public DbFixture, public ::testing::WithParamInterface<UnknownVersionCase>
{
};

TEST_P(UnknownVersion, WithoutATableThisCodeReadsIsRefusedUnchanged)
{
    buildFixture(m_path, 20);
    raw()->execute("UPDATE Version SET DBVersion = ?", { GetParam().version });
    // Takes away a column that version 20 has, so the file lacks something this code reads.
    raw()->executeScript("ALTER TABLE Person DROP COLUMN DateLeft");
    const QStringList before = schemaDump(*raw());
    // initialize still succeeds on the file; only the setup refuses it.
    runSync(db().initialize(m_path));
    try {
        runSync(db().setupDatabase());
        FAIL() << "a file without Person.DateLeft was taken";
    } catch (const UnknownSchemaVersion &e) {
        EXPECT_STREQ(e.what(), GetParam().said);
    }
    // The schema is unchanged, so no step ran on the refused file.
    EXPECT_EQ(schemaDump(*raw()), before);
}

INSTANTIATE_TEST_SUITE_P(Versions, UnknownVersion,
    ::testing::Values(UnknownVersionCase { "Later", 21,
                          "The database is of version 21, newer than this kiosk's 20, and lacks Person.DateLeft" },
        UnknownVersionCase { "BelowTheFirst", -1,
            "The database is of version -1, which this kiosk does not know (it knows 0 to 20), and lacks "
            "Person.DateLeft" },
        UnknownVersionCase { "FarBelow", -20,
            "The database is of version -20, which this kiosk does not know (it knows 0 to 20), and lacks "
            "Person.DateLeft" }),
    [](const auto &info) { return std::string(info.param.name); });

// A Version that holds no whole number is a version this code does not know,
// like one below the first: it is never rounded or read as 0, so it runs no
// step and gets no write. A file that has what this code reads is used as it
// is; one that lacks it is refused, naming the value it holds.
struct NotAWholeNumberCase
{
    const char *name;
    // The value written into Version, with its storage class as given.
    QVariant stored;
    int builtAt; // the schema the file really has
};
inline void PrintTo(const NotAWholeNumberCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotAWholeNumber : public DbFixture, public ::testing::WithParamInterface<NotAWholeNumberCase>
{
};

TEST_P(NotAWholeNumber, RunsNoStepAndWritesNothing)
{
    buildFixture(m_path, GetParam().builtAt);
    {
        // Another program's Version, whose column takes any value as it is.
        auto fixture = raw();
        // Only a file built at 20 gets its indexes, so it has everything a current file has.
        if (GetParam().builtAt == 20)
            performCreateQueryIndexes(*fixture);
        // A column with no declared type keeps each value's storage class as given, so text stays
        // text and 12.5 stays a real.
        fixture->executeScript("DROP TABLE Version; CREATE TABLE Version (DBVersion)");
        fixture->execute("INSERT INTO Version (DBVersion) VALUES (?)", { GetParam().stored });
    }
    const QStringList before = schemaDump(*raw());
    const quint32 writesBefore = committedWrites(m_path);
    int stepsRun = 0;
    auto db = SqliteDatabase::open(m_path);
    // A file built at 20 has everything this code reads and is used as it stands; one built at 12
    // lacks later tables and columns and must be refused.
    if (GetParam().builtAt == 20) {
        EXPECT_NO_THROW(performSetupDatabase(*db, [&stepsRun](int) { ++stepsRun; }));
    } else {
        try {
            performSetupDatabase(*db, [&stepsRun](int) { ++stepsRun; });
            ADD_FAILURE() << "a file of an unknown version without what this code reads was taken";
        } catch (const UnknownSchemaVersion &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                "The database is of version " + GetParam().stored.toString() + ", which this kiosk does not know"))
                << e.what();
        }
    }
    EXPECT_EQ(stepsRun, 0);
    EXPECT_EQ(committedWrites(m_path), writesBefore);
    EXPECT_TRUE(schemaDump(*raw()) == before);
}

// 20.0 is stored as a real and 12 as text, so neither counts as a whole number. 0x10000000C is
// 2^32 + 12, or 4294967308, and its low 32 bits are 12.
INSTANTIATE_TEST_SUITE_P(Values, NotAWholeNumber,
    ::testing::Values(NotAWholeNumberCase { "AHalfAsText", QStringLiteral("12.5"), 12 },
        NotAWholeNumberCase { "AHalfAsANumber", 12.5, 12 },
        NotAWholeNumberCase { "AWholeNumberWrittenAsAFraction", 20.0, 20 },
        NotAWholeNumberCase { "Letters", QStringLiteral("abc"), 12 },
        NotAWholeNumberCase { "LettersOnACurrentFile", QStringLiteral("abc"), 20 },
        NotAWholeNumberCase { "ANumberAsText", QStringLiteral("12"), 12 },
        // Past what an int holds: cut to 32 bits it would read as 12.
        NotAWholeNumberCase { "BeyondTheRange", qint64(0x10000000CLL), 12 }),
    [](const auto &info) { return std::string(info.param.name); });

// A file that holds nothing but a Version below the first is not used as it
// stands (every later read and sync would fail on a missing table).
TEST_F(DbFixture, AVersionBelowTheFirstWithNoTablesIsRefused)
{
    raw()->executeScript("CREATE TABLE Version (DBVersion integer primary key); INSERT INTO Version VALUES (-1)");
    runSync(db().initialize(m_path));
    EXPECT_THROW(runSync(db().setupDatabase()), UnknownSchemaVersion);
    // The single catalogue entry is Version itself, so nothing was created.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master"), 1);
}

// ---- every older version --------------------------------------------------

class FromVersion : public DbFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(FromVersion, ReachesVersion20InOneStartKeepingRowsAsTheStepsSay)
{
    const int from = GetParam();
    buildFixture(m_path, from);
    QMap<QString, SqliteRow> seeded;
    {
        auto fixture = raw();
        seeded = seedRows(*fixture);
        // The Payer row is added only for starts from 1 to 15. Those starts still have step 15 to
        // run, and at version 0 there is no EmergencyContact table yet. A Payer added at 16 or
        // later would stay and fail the final check.
        if (from >= 1 && from <= 15) // step 15 removes payers only
            fixture->execute(
                "INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, "
                "SyncComplete) VALUES (99, 1, 'Pat', 'Payer', '0', 1)");
    }

    openAndSetUp();
    auto check = raw();
    EXPECT_EQ(readSchemaVersion(*check), 20);
    EXPECT_EQ(schemaDump(*check), kExpectedSchema);

    for (auto it = seeded.cbegin(); it != seeded.cend(); ++it) {
        const QString table = it.key();
        const auto rows = check->query(("SELECT * FROM " + table).toStdString());
        // A start at or below the table's last dropping step runs that step, so the table must end
        // up empty.
        if (lastDroppingStep(table) >= from) {
            EXPECT_TRUE(rows.isEmpty()) << table.toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1) << table.toStdString() << " from version " << from;
        for (const auto &col : rows[0].data()) {
            QVariant expected = it.value().value(col.first);
            // A column missing from the seeded row was added by a later step and takes its value
            // from kAddedColumns. Columns the seeded row already had must keep their seeded
            // values.
            if (!it.value().contains(col.first)) {
                for (const AddedColumn &a : kAddedColumns)
                    if (table == a.table && col.first == a.column)
                        expected = a.value;
            }
            EXPECT_EQ(col.second, expected) << table.toStdString() << "." << col.first.toStdString();
        }
    }
    EXPECT_EQ(check->scalar("SELECT count(*) FROM EmergencyContact WHERE Relation = 'Payer'").toInt(), 0);
}

// Range(0, 20) gives starts 0 to 19; version 20 needs no step.
INSTANTIATE_TEST_SUITE_P(
    Versions, FromVersion, ::testing::Range(0, 20), [](const auto &info) { return "v" + std::to_string(info.param); });

TEST_F(DbFixture, AppointmentsSurviveTheKeyChangeAndMayThenShareAnId)
{
    buildFixture(m_path, 19);
    // A negative id and a null SessionId, both of which the step from version 19 must carry over
    // unchanged.
    raw()->executeBatch("INSERT INTO Appointment VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        { { -1, 3, 7, QVariant(), "Trial", "2026-01-05", "09:00 - 10:00", 0, 0 },
            { 5, 3, 8, 12, "Intro", "2026-01-06", "10:00 - 11:00", 1, 1 } });
    openAndSetUp();
    auto check = raw();
    const auto rows = check->query("SELECT * FROM Appointment ORDER BY AppointmentId");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].intValue("AppointmentId"), -1);
    EXPECT_TRUE(rows[0].isNull("SessionId"));
    EXPECT_EQ(rows[0].textValue("SessionTime"), QStringLiteral("09:00 - 10:00"));
    EXPECT_EQ(rows[1].intValue("Attended"), 1);
    // The same id 5 with another person is accepted, since the key is now the id and the person
    // together.
    check->execute("INSERT INTO Appointment VALUES (5, 3, 9, 12, 'Intro', '2026-01-06', '10:00 - 11:00', 0, 0)");
    // The same id and person replaces the older row.
    check->execute("REPLACE INTO Appointment VALUES (5, 3, 9, 12, 'Moved', '2026-01-07', '10:00 - 11:00', 0, 0)");
    // Two rows with id 5 remain: person 8's row and the replaced row for person 9.
    EXPECT_EQ(check->scalar("SELECT count(*) FROM Appointment WHERE AppointmentId = 5").toInt(), 2);
}

// ---- files without a usable Version --------------------------------------

struct ForeignCase
{
    const char *name;
    const char *script;
};
inline void PrintTo(const ForeignCase &c, std::ostream *os)
{
    *os << c.name;
}

class ForeignFile : public DbFixture, public ::testing::WithParamInterface<ForeignCase>
{
};

TEST_P(ForeignFile, ReachesVersion20)
{
    SqliteDatabase::open(m_path)->executeScript(GetParam().script);
    openAndSetUp();
    auto check = raw();
    EXPECT_EQ(readSchemaVersion(*check), 20);
    QStringList dump = schemaDump(*check);
    // android_metadata is left in place, so its line is taken out of the dump before the
    // comparison.
    dump.removeAll("android_metadata: locale text");
    EXPECT_EQ(dump, kExpectedSchema);
    EXPECT_EQ(check->scalar("SELECT count(*) FROM Version").toInt(), 1);
}

// Each script leaves something in the way of the steps: unrelated tables, an index and a trigger,
// an Attendance of the wrong shape, views, an empty Version, or Version as a view. All of these
// must still end at version 20 with a single real Version row.
INSTANTIATE_TEST_SUITE_P(Cases, ForeignFile,
    ::testing::Values(
        ForeignCase { "OtherProgram",
            "CREATE TABLE android_metadata (locale text); INSERT INTO android_metadata VALUES ('en_GB');"
            "CREATE TABLE Foo (Id integer primary key autoincrement, Name text); INSERT INTO Foo (Name) VALUES ('x');"
            "CREATE TABLE \"Odd \"\"name\" (x); CREATE INDEX FooName ON Foo (Name);"
            "CREATE TRIGGER FooTrigger AFTER INSERT ON Foo BEGIN SELECT 1; END;"
            "CREATE TABLE Attendance (Whatever text)" },
        // The view outlives its table; without its removal step 19's rename fails on it every start.
        ForeignCase { "ForeignView",
            "CREATE TABLE Foo (Id integer); CREATE VIEW vFoo AS SELECT Id FROM Foo;"
            "CREATE VIEW vwPeopleOvertraining AS SELECT Id AS PersonId FROM Foo" },
        ForeignCase { "EmptyVersion", "CREATE TABLE Version (DBVersion integer primary key)" },
        // An empty Version counts as 0: the tables beside it go as for a foreign file.
        ForeignCase { "EmptyVersionBesideTables",
            "CREATE TABLE Version (DBVersion integer primary key);"
            "CREATE TABLE Attendance (PersonId integer); CREATE TABLE Person (PersonId integer)" },
        ForeignCase { "VersionAsAView", "CREATE VIEW Version AS SELECT 20 AS DBVersion" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DbFixture, AnOtherProgramsRowsGoButItsAndroidMetadataStays)
{
    SqliteDatabase::open(m_path)->executeScript(
        "CREATE TABLE android_metadata (locale text); INSERT INTO android_metadata VALUES ('en_GB');"
        "CREATE TABLE Foo (Id integer); INSERT INTO Foo VALUES (1)");
    openAndSetUp();
    auto check = raw();
    // The locale row is still there, while Foo has gone from the catalogue.
    EXPECT_EQ(check->scalar("SELECT locale FROM android_metadata").toString(), "en_GB");
    EXPECT_EQ(check->scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Foo'").toInt(), 0);
}

// ---- a failing step ------------------------------------------------------

class FailingStep : public DbFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(FailingStep, LeavesTheLastCompletedVersionWholeAndTheNextStartGoesOn)
{
    const int failing = GetParam();
    runSync(db().initialize(m_path));
    auto setup = db().run([failing](SqliteDatabase &d) {
        // The setup calls this with each step's number; throwing when it gets the chosen number
        // makes that step fail.
        performSetupDatabase(d, [failing](int step) {
            if (step == failing)
                throw std::runtime_error("disk went away");
        });
    });
    try {
        runSync(std::move(setup));
        FAIL() << "the step did not fail";
    } catch (const DatabaseError &e) {
        // The same number fills both places, because step n leads from version n to n + 1, so a
        // failed step n leaves the file at version n.
        EXPECT_EQ(QString::fromStdString(e.what()),
            QStringLiteral("Schema step %1 failed; the database stays at version %1: disk went away").arg(failing));
    }
    // Exactly the schema of the version before the step: nothing of the step is left.
    const QString reference = m_dir.filePath("reference.db");
    // Built with steps 0 to failing - 1, the reference is exactly the version the failed file must
    // still be at.
    buildFixture(reference, failing);
    auto expected = SqliteDatabase::open(reference);
    auto actual = raw();
    EXPECT_EQ(readSchemaVersion(*actual), failing);
    EXPECT_EQ(schemaDump(*actual), schemaDump(*expected));

    // A second setup, without the failing callback, continues from the version that was kept.
    runSync(db().setupDatabase());
    EXPECT_EQ(versionOf(m_path), 20);
}

// One case for each of steps 0 to 19.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStep, ::testing::Range(0, 20), [](const auto &info) { return "step" + std::to_string(info.param); });

TEST_F(DbFixture, AStepThatFailsInSqliteNamesTheStepAndKeepsEarlierSteps)
{
    buildFixture(m_path, 6);
    raw()->executeScript("DROP TABLE Grade"); // step 6 drops it without IF EXISTS
    runSync(db().initialize(m_path));
    try {
        runSync(db().setupDatabase());
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_NE(QString::fromStdString(e.what()).indexOf("Schema step 6 failed"), -1) << e.what();
        EXPECT_NE(QString::fromStdString(e.what()).indexOf("no such table: Grade"), -1) << e.what();
    }
    // Steps 0 to 5 were already in the file, so a failure at step 6 leaves it at version 6.
    EXPECT_EQ(versionOf(m_path), 6);
}

// ---- the view ------------------------------------------------------------

TEST_F(DbFixture, OvertrainingViewListsAWeeklyAllowanceExceeded)
{
    openAndSetUp();
    // date('now', 'weekday 0') moves forward to the coming Sunday, or stays on today if today is
    // Sunday; six days before that is the same week's Monday. Person 7 attends sessions 100, 101
    // and 100 this week, all linked to package 1 with its weekly 2, so 3 exceeds it. Person 8's 2
    // attended this week do not.
    raw()->executeScript("INSERT INTO Package VALUES (1, 'Twice a week', 2, NULL);"
                         "INSERT INTO Package VALUES (2, 'Unlimited', 0, 0);"
                         "INSERT INTO PackageSession VALUES (100, 1); INSERT INTO PackageSession VALUES (101, 1);"
                         "INSERT INTO PackageSession VALUES (100, 2);"
                         "INSERT INTO PackagePerson VALUES (7, 1); INSERT INTO PackagePerson VALUES (7, 2);"
                         "INSERT INTO PackagePerson VALUES (8, 1);"
                         // Three attended lessons this week (the week runs Monday to Sunday, UTC) for person 7,
                         "INSERT INTO Attendance VALUES (7, 100, date('now', 'weekday 0', '-6 days'), 1, 1, 1);"
                         "INSERT INTO Attendance VALUES (7, 101, date('now', 'weekday 0', '-6 days'), 1, 1, 1);"
                         "INSERT INTO Attendance VALUES (7, 100, date('now', 'weekday 0'), 1, 1, 1);"
                         // two for person 8, plus one booked but not attended and one last week.
                         "INSERT INTO Attendance VALUES (8, 100, date('now', 'weekday 0'), 1, 1, 1);"
                         "INSERT INTO Attendance VALUES (8, 101, date('now', 'weekday 0'), 1, 1, 1);"
                         "INSERT INTO Attendance VALUES (8, 100, date('now', 'weekday 0', '-1 days'), 0, 1, 1);"
                         "INSERT INTO Attendance VALUES (8, 100, date('now', 'weekday 0', '-7 days'), 1, 1, 1);");
    const auto rows = raw()->query("SELECT * FROM vwPeopleOvertraining");
    ASSERT_EQ(rows.size(), 1);
    QStringList names;
    for (const auto &c : rows[0].data())
        names << c.first;
    EXPECT_EQ(names,
        (QStringList { "PersonId", "PackageId", "MonthlySessions", "WeeklySessions", "AttendancesPerMonth",
            "AttendancesPerWeek" }));
    EXPECT_EQ(rows[0].intValue("PersonId"), 7);
    EXPECT_EQ(rows[0].intValue("PackageId"), 1);
    EXPECT_EQ(rows[0].intValue("AttendancesPerWeek"), 3);
    // Package 1's monthly figure is NULL, and the monthly count for it comes back NULL too.
    EXPECT_TRUE(rows[0].isNull("AttendancesPerMonth"));
}

TEST_F(DbFixture, AFullDiskStopsAtTheLastCompletedStepAndTheNextStartGoesOn)
{
    runSync(db().initialize(m_path));
    // A file that cannot grow beyond a few pages stands in for a full disk.
    runSync(db().run([](SqliteDatabase &d) { d.scalar("PRAGMA max_page_count = 12"); }));
    try {
        runSync(db().setupDatabase());
        FAIL() << "the schema fitted into 12 pages";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_FULL) << e.what();
        EXPECT_NE(QString::fromStdString(e.what()).indexOf("database or disk is full"), -1) << e.what();
    }
    // The version reached is whatever fitted into 12 pages, and the file's schema must match a
    // file built to exactly that version.
    const int reached = versionOf(m_path);
    EXPECT_GE(reached, 0);
    EXPECT_LT(reached, 20);
    const QString reference = m_dir.filePath("reference.db");
    buildFixture(reference, reached);
    EXPECT_EQ(schemaDump(*raw()), schemaDump(*SqliteDatabase::open(reference)));

    // max_page_count is not stored in the file, so a fresh connection no longer has the 12-page
    // cap.
    runSync(db().initialize(m_path)); // the next start
    runSync(db().setupDatabase());
    EXPECT_EQ(versionOf(m_path), 20);
}
