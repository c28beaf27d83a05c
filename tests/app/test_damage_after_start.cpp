// Damage that appears after a good start (a page of the file overwritten
// while the kiosk runs) is met as at start, whichever operation finds it: the
// staff see the page of a damaged file, whose keep-aside keeps the whole file
// (and with it every row that can still be read), and the kiosk starts again.
#include "start_fixture.h"

#include "db/queries/sync_log_queries.h"
#include "db/rows/checkin_rows.h"
#include "support/damaged_file.h"
#include "support/qt_printers.h"
#include "ui/tessel/tessel_dialog.h"

#include <QFile>
#include <functional>

namespace {

struct FindingCase
{
    const char *name;
    // An operation of the kiosk that reads or writes the damaged table.
    std::function<void()> meet;
};

void PrintTo(const FindingCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamageAfterStart : public StartFixture, public ::testing::WithParamInterface<FindingCase>
{
};

TEST_P(DamageAfterStart, IsMetAsAtStart)
{
    makeDatabase(3);
    SqliteDatabase::open(path)->executeScript(
        "INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
        "PhotoConsent, SyncComplete) VALUES (1000, 14, 1, 'Ada', 'Lovelace', 1, 0, 0, 0, 0);"
        "INSERT INTO Barcode (PersonId, Barcode) VALUES (1000, 'ADA-1')");
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->router(), nullptr);

    ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(path, "Person"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();
    GetParam().meet();

    DatabaseProblemWidget *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (page = root->findChild<DatabaseProblemWidget *>()) && page->isVisible(); }, 5000));
    EXPECT_EQ(root->router(), nullptr);
    EXPECT_EQ(labelText(page, "DatabaseProblemTitle"), "The local data could not be opened");
    EXPECT_TRUE(labelText(page, "DatabaseProblemReason").contains("malformed"))
        << labelText(page, "DatabaseProblemReason").toStdString();

    ASSERT_NO_FATAL_FAILURE(keepAsideWithPin(root, kStartPin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->router() != nullptr; }, 10000));
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    QFile old(keptPath(kept.first()));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), damaged);
    // The rows on pages that were not touched are all in it.
    EXPECT_EQ(waitingIn(keptPath(kept.first())), 3);
    EXPECT_EQ(SqliteDatabase::open(path)->scalar("SELECT count(*) FROM Attendance").toLongLong(), 0);
    auto *notice = root->findChild<TesselDialog *>("DataKeptNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith("The damaged file was kept aside, unchanged, as " + kept.first()))
        << notice->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Operations, DamageAfterStart,
    ::testing::Values(FindingCase { "ABarcodeLookup",
                          [] {
                              EXPECT_THROW(runSync(SQLiteManager::instance().qryScanBarcode("ADA-1")), DatabaseError);
                          } },
        FindingCase { "AWrite",
            [] {
                EXPECT_THROW(runSync(SQLiteManager::instance().addPerson("2026-12-16", std::nullopt, std::nullopt, 0,
                                 "Grace", 1, -1, std::nullopt, 0, 0, 14, std::nullopt, "Hopper")),
                    DatabaseError);
            } },
        // Ada waits to be sent: the upload's first step takes her row on the damaged
        // page (the count of what waits reads only the waiting rows' index, which is whole).
        FindingCase { "AnUploadsFirstStep",
            [] {
                EXPECT_THROW(runSync(SQLiteManager::instance().syncTable(2, 0, SyncTable::Person)), DatabaseError);
            } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
