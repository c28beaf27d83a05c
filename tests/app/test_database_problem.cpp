// A start whose database file cannot be opened: the window says so instead
// of the kiosk vanishing, and its one action keeps the damaged file aside and
// starts again with a new database. Each test is a process of its own (the
// start-up's singletons and window live for the whole process).
#include "support/root_window_lookup.h"
#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/file_mode.h"
#include "support/run_sync.h"
#include "support/test_files.h"
#include "ui/pages/main/database_problem_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct DamageCase
{
    const char *name;
    // Makes the damaged file at `path` from a good database file there.
    void (*damage)(const QString &path);
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

void randomBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray bytes;
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append(char((i * 7919 + 13) % 251));
    f.write(bytes);
}

void truncated(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() / 3);
}

class DatabaseProblemStart : public ::testing::TestWithParam<DamageCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeJson("assets/environment_values/environment.json",
            QJsonObject { { "QRLandingPage", "http://127.0.0.1:9/q" }, { "ApiRoot", "http://127.0.0.1:9" },
                { "kelvoRoot", "http://127.0.0.1:9" } });
        writeJson("assets/environment_values/installation.json",
            QJsonObject { { "SecureStore", "file" }, { "SecureStoreFile", dir.filePath("secure_store.json") },
                { "HttpTimeoutSeconds", 2 } });
        // A device that was signed in, with a school of its database.
        writeJson("secure_store.json",
            QJsonObject { { "ff_LoginDetails", R"({"Username":"frontdesk","Password":"pw"})" },
                { "ff_initialUploadFinished", "true" }, { "ff_clientId", "12" } });
        qputenv("ROSTELA_ASSET_DIR", dir.filePath("assets").toUtf8());
        m_before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path())); // the database lives under the working directory
        path = SQLiteManager::defaultDatabasePath();
        runSync(SQLiteManager::instance().initialize());
        runSync(SQLiteManager::instance().setupDatabase());
        runSync(SQLiteManager::instance().close());
        SqliteDatabase::open(path)->executeScript(
            "CREATE TABLE Filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 3000) INSERT INTO Filler SELECT randomblob(100) FROM n");
        GetParam().damage(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        damaged = f.readAll();
    }
    void TearDown() override { QDir::setCurrent(m_before); }

    void writeJson(const QString &relative, const QJsonObject &o) { writeJsonFile(dir.filePath(relative), o); }

    QTemporaryDir dir;
    QString path;
    QByteArray damaged;
    QString m_before;
};

TEST_P(DatabaseProblemStart, TheWindowSaysSoAndStartsAgainWithANewDatabase)
{
    runSync(runStartup());
    RootWindow *root = rootWindow();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    auto *problem = root->findChild<DatabaseProblemWidget *>();
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(root->router(), nullptr); // no kiosk over a database it cannot use
    EXPECT_EQ(problem->findChild<QLabel *>("DatabaseProblemTitle")->text(), DatabaseProblemWidget::kTitle);
    EXPECT_FALSE(problem->findChild<QLabel *>("DatabaseProblemReason")->text().isEmpty());

    auto *again = problem->findChild<FFButtonWidget *>("DatabaseProblemStartAgain");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), DatabaseProblemWidget::kStartAgain);
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->router() != nullptr; }, 10000));

    // The damaged file is kept, byte for byte, beside the new one.
    const QFileInfo db(path);
    const QStringList kept = db.dir().entryList({ db.completeBaseName() + "-kept-*.db" }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile old(db.dir().filePath(kept.first()));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), damaged);
    EXPECT_TRUE(isOwnerOnly(path));
    EXPECT_EQ(SqliteDatabase::open(path)->scalar("SELECT MAX(DBVersion) FROM Version").toInt(), 20);

    // As a new device: no school and no finished first download, so the
    // sign-in page asks for the password and the first download follows.
    EXPECT_FALSE(FFAppState::instance().initialUploadFinished());
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
    AppStateNotifier::instance().stopShowingSplashImage();
    LoginWidget *login = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (login = root->findChild<LoginWidget *>()) && login->openingDone(); },
        5000));
    EXPECT_EQ(login->openingDecision(), LoginOpening::LoginRequired);
}

INSTANTIATE_TEST_SUITE_P(Damage, DatabaseProblemStart,
    ::testing::Values(DamageCase { "RandomBytes", randomBytes }, DamageCase { "Truncated", truncated }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
