// The application started the way main() starts it, against the stand-in
// server with the demo school: sign in, first download, Home, the kiosk, a
// barcode check-in and its upload. The start finds the process as a new one
// has it, and what it made ends with the test (StartUpScope).

#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "core/running_clock.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "demo_school.h"
#include "support/gui/start_up_scope.h"
#include "support/root_window_lookup.h"
#include "support/run_sync.h"
#include "support/signal_watch.h"
#include "support/stand_in_server.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/pages/kiosk/self_check_in_modes_widget.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(EndToEnd, SignInDownloadHomeAndTheKiosk)
{
    static const RunningClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 20)));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StandInServer server;
    const StartUpScope scope(dir.path()); // the database lives under the working directory
    Clock::setInstance(&clock);
    ASSERT_TRUE(server.listen());
    const DemoSchool school = makeDemoSchool(clock.nowLocal(), 100); // small: a quick download
    server.loadData(school.data);
    server.setAccount(school.username, school.password, school.token, school.expires);

    // The test installation: its own environment file, a file secure store, its own PIN.
    const QString assets = dir.filePath("assets");
    writeJsonFile(assets + "/environment_values/environment.json",
        QJsonObject { { "QRLandingPage", server.root() + "/checkin" }, { "ApiRoot", server.root() },
            { "kelvoRoot", server.root() } });
    writeJsonFile(assets + "/environment_values/installation.json",
        QJsonObject { { "DefaultAppPin", "1357" }, { "SecureStore", "file" },
            { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 5 } });
    qputenv("ROSTELA_ASSET_DIR", assets.toUtf8());

    runSync(runStartup());
    RootWindow *root = rootWindow();
    ASSERT_NE(root, nullptr);
    FFRouter *router = root->router();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    EXPECT_TRUE(QFile::exists(dir.filePath("assets/sqlite_db_files/varnrosteladb.db")));

    // The splash, then the sign-in page of a new device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->showingSplash(); }, 5000));
    auto *login = root->findChild<LoginWidget *>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->openingDone(); }, 5000));
    EXPECT_EQ(login->openingDecision(), LoginOpening::WipeDevice);
    QTest::keyClicks(login->findChild<QLineEdit *>("LoginUsername"), school.username);
    QTest::keyClicks(login->findChild<QLineEdit *>("LoginPassword"), school.password);
    QTest::keyClick(login->findChild<QLineEdit *>("LoginPassword"), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "Wait"; }, 5000));
    auto *wait = qobject_cast<WaitWidget *>(router->currentPage());
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait->openingDone(); }, 5000));
    QTest::mouseClick(wait->findChild<FFButtonWidget *>("WaitProceed"), Qt::LeftButton);
    QPointer<WaitWidget> waitGuard(wait);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return router->currentRouteName() == "Home"
                || (waitGuard && waitGuard->findChild<QLabel *>("WaitError")->isVisible());
        },
        20000));
    ASSERT_EQ(router->currentRouteName(), "Home") // else the first download failed
        << (waitGuard ? waitGuard->findChild<QLabel *>("WaitError")->text().toStdString() : std::string());
    ASSERT_FALSE(school.barcodes.isEmpty()); // the demo offers students to check in now

    auto *home = qobject_cast<HomeWidget *>(router->currentPage());
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(FFAppState::instance().clientName().isEmpty()); // a school of the download is current
    QTest::mouseClick(home->findChild<FFButtonWidget *>("HomeSelfCheckIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "SelfCheckInModes"; }, 5000));
    // The barcode mode, once the locations have arrived ("All Locations").
    auto *modes = qobject_cast<SelfCheckInModesWidget *>(router->currentPage());
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modes->model()->selectedLocationId.has_value(); }, 5000));
    QTest::mouseClick(modes->modeButton(SelfCheckInModesWidget::Mode::externalScanner), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "BarcodeScan"; }, 5000));
    auto *scan = qobject_cast<BarcodeScanWidget *>(router->currentPage());
    ASSERT_NE(scan, nullptr);

    // A student the demo offers: booked on the one session open now, so the check-in is automatic.
    const QString code = school.barcodes.first().section(QStringLiteral(": "), 0, 0);
    // The success sheet stays no longer than the test needs.
    FFAppState::instance().updateSettingsStruct(
        [](SettingsStruct &s) { s.MessageDisplayTime = QStringLiteral("0 seconds"); });
    QList<bool> sheets; // each sheet as it opens: a success?
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened,
        [&](ResultSheet *sheet) { sheets.append(qobject_cast<SuccessWidget *>(sheet->content()) != nullptr); });
    // "Profile" is caught as it opens: with the sheet shown for 0 seconds it may be gone again
    // before a wait looks at the router.
    std::optional<qint64> profiled; // the student "Profile" opened for
    SignalWatch routes(router, &FFRouter::locationChanged, [&](const QString &) {
        if (router->currentRouteName() == "Profile")
            if (auto *profile = qobject_cast<ProfileWidget *>(router->currentPage()))
                profiled = profile->model()->params().studentId.value_or(0);
    });
    QTest::keyClicks(scan->codeField(), code);
    QTest::keyClick(scan->codeField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return profiled.has_value(); }, 5000));
    routes.stop();
    const qint64 personId = *profiled;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheets.isEmpty(); }, 5000));
    watch.stop();
    EXPECT_EQ(sheets, QList<bool> { true });
    // Back on the scanner's page for the next student.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "BarcodeScan"; }, 5000));

    // The check-in reaches the server and its row is marked as sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestsTo("PUT", "/api/attendance").isEmpty(); }, 10000));
    const QJsonArray sent = QJsonDocument::fromJson(server.requestsTo("PUT", "/api/attendance").first().body).array();
    ASSERT_EQ(sent.size(), 1);
    const QString today = clock.nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    const qint64 sessionId = sent.at(0)["sessionId"].toInteger();
    EXPECT_EQ(sent.at(0)["personId"].toInteger(), personId);
    EXPECT_EQ(sent.at(0)["sessionDate"].toString(), today);
    EXPECT_TRUE(sent.at(0)["isAttended"].toBool());
    const auto syncState = [&] {
        QFuture<QVariant> read = SQLiteManager::instance().run([personId, sessionId, today](SqliteDatabase &db) {
            return db.scalar("SELECT SyncComplete FROM Attendance WHERE PersonId = ?1 AND SessionId = ?2 "
                             "AND SessionDate = ?3 AND Attended = 1",
                { personId, sessionId, today });
        });
        return QTest::qWaitFor([&] { return read.isFinished(); }, 5000) ? read.result() : QVariant();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return syncState() == QVariant(qint64(1)); }, 10000))
        << syncState().toString().toStdString();
}

} // namespace
