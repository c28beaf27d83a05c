#pragma once

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/app_database.h"
#include "support/database_gate.h"
#include "support/memory_secure_store.h"
#include "support/placeholder_routes.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "sync/sync_singleton.h"
#include "ui/actions/log_out.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/tessel_dialog.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// The main road's pages over the real route table: a real database file in a
// temporary folder, the stand-in server as "ApiRoot" with one account, the
// app state restored from an in-memory store, a network that reads as online.
class MainRoadTest : public ::testing::Test
{
public:
    static constexpr const char *kUser = "frontdesk";
    static constexpr const char *kPassword = "pw-42";
    static constexpr const char *kToken = "token-42";
    static constexpr const char *kPin = "2468";

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = openAppDatabase(m_dir);
        // SetUp stops here if the server cannot be given the account, since every login path
        // depends on it.
        ASSERT_TRUE(serveAccount(server, kUser, kPassword, kToken, 2));

        // Sync always sees the network as online, whatever the test machine's real state.
        SyncSingleton::instance().setOnlineCheck([] { return true; });
        setErrorSink([this](const ErrorReport &r) { reports.append(r); });
        AppStateNotifier::instance().stopShowingSplashImage();
        setLogOutDatabase({});
    }

    void TearDown() override
    {
        closeWindow();
        flush(); // what the window's end queued runs once before the pause
        // Sync is paused before the database is closed, so no sync work can touch a closed
        // connection. The value pause returns is discarded once it completes.
        runSync(SyncSingleton::instance().pause()).reset();
        runSync(FFAppState::instance().waitForWrites());
        setErrorSink({});
        SyncSingleton::instance().setOnlineCheck({});
        runSync(SQLiteManager::instance().close());
        // Tests may shorten the HTTP timeout; it goes back to 60 seconds for the next test.
        InstallationSettings::instance().httpTimeoutSeconds = 60;
    }

    // Every persisted field back to its first value, then `values` restored
    // as the stored state (a store whose reads fail when `failReads`).
    void restoreState(const QMap<QString, QString> &values, bool failReads = false)
    {
        FFAppState &s = FFAppState::instance();
        // A throwaway empty store is attached first, so the resets below write there and not into
        // the store this case will use.
        runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
        s.setCompanyLogo(QString());
        s.setClientId(0);
        s.setClientName(QString());
        s.setToken(QString());
        s.setExpires(QString());
        s.setInitialUploadFinished(false);
        s.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
            d.Username.reset();
            d.Password.reset();
        });
        s.updateSettingsStruct([](SettingsStruct &st) {
            st = SettingsStruct();
            st.PIN = QString::fromLatin1(kPin);
            st.BiometricAuth = false;
        });
        s.tokenRefreshFailed = false;
        s.shouldStopSync = false;
        s.syncInProgress = false;
        s.syncCompleted = false;
        // Pending writes are awaited before the store is swapped, so none of them land in the
        // case's store.
        runSync(s.waitForWrites());
        store = std::make_shared<MemorySecureStore>();
        store->values = values;
        // The app PIN the tests type, unless the case stores settings of its own.
        if (!store->values.contains("ff_Settings"))
            store->values.insert("ff_Settings", QStringLiteral(R"({"PIN":"%1","BiometricAuth":"false"})").arg(kPin));
        // Reads fail only while the state initialises; afterwards they succeed again for later
        // writes and reads.
        store->failAllReads = failReads;
        runSync(s.initializePersistedState(store));
        store->failAllReads = false;
    }

    // A stored token with an expiry far in the future, plus the login details. When withPassword
    // is false, only the username is stored.
    static QMap<QString, QString> signedIn(bool withPassword = true)
    {
        QMap<QString, QString> v { { "ff_token", kToken }, { "ff_expires", "2099-01-01T00:00:00Z" } };
        v.insert("ff_LoginDetails",
            withPassword ? QStringLiteral(R"({"Username":"%1","Password":"%2"})").arg(kUser, kPassword)
                         : QStringLiteral(R"({"Username":"%1"})").arg(kUser));
        return v;
    }

    // A window holding the application's router, at `route`.
    FFRouter *openWindow(const QString &route)
    {
        // The main road's own pages; the kiosk and the rest stay placeholders.
        EXPECT_TRUE(showRouterWindow(m_window, m_router,
            routesWithPlaceholders({ QStringLiteral("Login"), QStringLiteral("Wait"), QStringLiteral("Home"),
                QStringLiteral("SchoolSelect") }),
            QSize(1024, 900)));
        // "_initialize" leaves the router at its starting route instead of navigating.
        if (route != QLatin1String("_initialize"))
            m_router->go(route);
        flush();
        return m_router;
    }

    // Every open TesselDialog in the application is closed before the router window is torn down.
    void closeWindow()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *box = qobject_cast<TesselDialog *>(w))
                box->close();
        closeRouterWindow(m_window, m_router);
    }

    static void flush() { flushEvents(); }

    // Null when there is no router, or when the current page is not a W.
    template <typename W> W *page() const { return m_router ? qobject_cast<W *>(m_router->currentPage()) : nullptr; }

    template <typename W> W *waitForPage(const QString &route, int ms = 5000)
    {
        // On timeout the failure message names the route the router is still on. The page is
        // returned anyway and may be null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_router && m_router->currentRouteName() == route; }, ms))
            << "still at " << (m_router ? m_router->currentRouteName().toStdString() : std::string("no router"));
        return page<W>();
    }

    // "Login" opened on `stored`, once its opening decision is made; null when it did not get there.
    LoginWidget *openLogin(const QMap<QString, QString> &stored = {})
    {
        restoreState(stored);
        openWindow("Login");
        auto *login = page<LoginWidget>();
        // Null either when the current page is not a LoginWidget or when it has not made its
        // opening decision within 5 seconds.
        if (!login || !QTest::qWaitFor([&] { return login->openingDone(); }, 5000))
            return nullptr;
        return login;
    }

    TesselDialog *alert(const QString &name) const
    {
        return m_window ? m_window->findChild<TesselDialog *>(name) : nullptr;
    }

    PinPadWidget *pinLock() const
    {
        if (!m_window)
            return nullptr;
        // Finished or hidden pin pads can remain among the window's children, so only a visible,
        // unfinished one counts as the lock.
        for (PinPadWidget *p : m_window->findChildren<PinPadWidget *>())
            if (!p->isFinished() && p->isVisible())
                return p;
        return nullptr;
    }

    void waitIdle()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return !SyncSingleton::instance().running(); }, 5000));
    }

    // Each call opens a separate connection to the same file, bypassing the app's own database
    // manager; exec, count and scalar each use a fresh one.
    std::unique_ptr<SqliteDatabase> raw() { return SqliteDatabase::open(m_path); }
    void exec(const char *sql, const QVariantList &values = {}) { raw()->execute(sql, values); }
    qint64 count(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values).toLongLong(); }
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values); }

    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    std::shared_ptr<MemorySecureStore> store;
    QList<ErrorReport> reports;
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
};
