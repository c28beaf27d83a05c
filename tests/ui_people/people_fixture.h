/*
 * Sets up the people record screens for GUI tests. Each test gets a fresh SQLite file in a
 * temporary directory, a listening test server whose root becomes ApiRoot, and a signed-in app
 * state restored from an in-memory secure store. Links with the https, tel and sms schemes go to a
 * LinkCatcher instead of the platform launcher. SetUp must finish before openWindow, which shows
 * the router window with real PersonDetails and ProspectDetails pages and pushes the wanted route
 * on top of Home. Row helpers write through a separate raw connection. TearDown closes the window,
 * waits for pending state writes and closes the database, then restores the singleton settings
 * that SetUp changed.
 */
#pragma once

#include "api/kelvo_encrypt.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/memory_secure_store.h"
#include "support/placeholder_routes.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "ui/components/snack_bar.h"
#include "ui/media/media_selection.h"
#include "ui/pages/people/record_parts.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// Catches the addresses the pages hand to the platform's launcher.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to open, in arrival order, kept in FullyEncoded form so tests compare the
    // exact escaped text.
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

// The record screens over a real database file, the stand-in server as
// "ApiRoot" and a signed-in app state; every other route is a placeholder.
class PeopleTest : public ::testing::Test
{
public:
    // SetUp puts the same token into the store, the app state and the server account, so uploads
    // are expected to carry "Bearer token-42".
    static constexpr const char *kToken = "token-42";
    // The key given to InstallationSettings; expectedCipher encrypts with this same key, so tests
    // can predict the link text a page builds.
    static inline const QByteArray kLinkKey = QByteArrayLiteral("0123456789ABCDEF");
    static inline const QString kKelvoRoot = QStringLiteral("https://kelvo.example.test");

protected:
    // The database must be initialized and set up before the app state is restored, and the server
    // must be listening before its root can be copied into ApiRoot. Any failed ASSERT here ends
    // the test before a window exists.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The database sits in a nested path inside m_dir, so it is removed together with the
        // temporary directory.
        m_path = m_dir.filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
        runSync(SQLiteManager::instance().initialize(m_path));
        runSync(SQLiteManager::instance().setupDatabase());
        ASSERT_TRUE(server.listen());
        // The expiry is far in the future, so the account's token stays valid for the whole run.
        server.setAccount("frontdesk", "pw-42", kToken, QStringLiteral("2099-01-01T00:00:00Z"));
        FFDevEnvironmentValues::instance().ApiRoot = server.root();
        FFDevEnvironmentValues::instance().kelvoRoot = kKelvoRoot;
        // The short timeout keeps cases with dropped or unanswered replies quick; TearDown puts
        // back 60.
        InstallationSettings::instance().httpTimeoutSeconds = 2;
        InstallationSettings::instance().kelvoLinkKey = kLinkKey;
        AppStateNotifier::instance().stopShowingSplashImage();

        FFAppState &s = FFAppState::instance();
        store = std::make_shared<MemorySecureStore>();
        // A stored user name keeps the first route's sign-in page from clearing the database.
        store->values = { { "ff_token", kToken }, { "ff_expires", "2099-01-01T00:00:00Z" },
            { "ff_LoginDetails", R"({"Username":"frontdesk"})" } };
        runSync(s.initializePersistedState(store));
        s.setToken(QString::fromLatin1(kToken));
        // Each test starts with PersonImage unset; PhotoDisplay sets it explicitly before it opens
        // a page.
        s.updateSettingsStruct([](SettingsStruct &st) { st.PersonImage.reset(); });
        s.syncInProgress = false;
        // Routes the three schemes to links.open, so no real browser, dialer or messaging app is
        // launched; TearDown unregisters the same three.
        for (const char *scheme : { "https", "tel", "sms" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
    }

    void TearDown() override
    {
        // The window goes first, so the pages are gone before the handlers are removed and the
        // database they read is closed.
        closeWindow();
        for (const char *scheme : { "https", "tel", "sms" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // Pending persisted-state writes must finish before the database connection closes.
        runSync(FFAppState::instance().waitForWrites());
        runSync(SQLiteManager::instance().close());
        // The singletons outlive the test, so the values SetUp changed are restored for the next
        // test.
        InstallationSettings::instance().httpTimeoutSeconds = 60;
        InstallationSettings::instance().kelvoLinkKey.clear();
        FFDevEnvironmentValues::instance().kelvoRoot.clear();
    }

    // Builds an 800×1400 window. Going to Home before the push leaves Home beneath the pushed
    // page. The flush lets the page be created before the router is returned. A failed
    // showRouterWindow is only reported, and the router is returned anyway.
    FFRouter *openWindow(const QString &route, const FFQueryParams &params)
    {
        EXPECT_TRUE(showRouterWindow(m_window, m_router,
            routesWithPlaceholders({ QStringLiteral("PersonDetails"), QStringLiteral("ProspectDetails") }),
            QSize(800, 1400)));
        m_router->go(QStringLiteral("Home"));
        m_router->push(route, params);
        flush();
        return m_router;
    }

    void closeWindow() { closeRouterWindow(m_window, m_router); }

    static void flush() { flushEvents(); }

    // Returns the router's current page cast to W. Returns nullptr when no window is open or the
    // page is of another type.
    template <typename W> W *page() const { return m_router ? qobject_cast<W *>(m_router->currentPage()) : nullptr; }

    // The person row the record screens read (columns of the server's import).
    void person(qint64 id, const QString &first, const QString &last, const QVariant &dob, qint64 roleId, qint64 status,
        const QVariant &agreementNo, qint64 photoConsent, const QVariant &imageUrl = QVariant(),
        const QVariant &email = QVariant(), const QVariant &phone = QVariant(), const QVariant &source = QVariant(),
        const QVariant &dateAdded = QVariant())
    {
        // GenderId 1, both opt-ins 1, SyncComplete 1, MissedPayment 0 and an empty DateLeft are
        // fixed. The optional columns default to an empty QVariant, and the photo tests read such
        // an ImageUrl back as null.
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, AgreementNo, DateOfBirth, Status, "
             "EmailOptIn, PhoneOptIn, PhotoConsent, SyncComplete, MissedPayment, DateLeft, ImageUrl, Email, Phone, "
             "Source, DateAdded) VALUES (?, ?, 1, ?, ?, ?, ?, ?, 1, 1, ?, 1, 0, '', ?, ?, ?, ?, ?)",
            { id, roleId, first, last, agreementNo, dob, status, photoConsent, imageUrl, email, phone, source,
                dateAdded });
    }

    void contact(qint64 id, qint64 personId, const QString &name, const QString &relation, const QVariant &phone)
    {
        // Contacts are inserted already marked SyncComplete, like the person rows.
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
             "VALUES (?, ?, ?, ?, ?, 1)",
            { id, personId, name, relation, phone });
    }

    static QString expectedCipher(qint64 id) { return kelvoEncryptWithKey(id, kLinkKey); }

    // A picture file the file selector "picks".
    QString pictureFile(const QString &name, const QColor &colour = Qt::red)
    {
        // Writes a 40×30 image filled with the colour. save picks the format from the name's
        // suffix, so "portrait.bmp" gives a BMP file. A failed save is reported, but the path is
        // still returned.
        const QString path = m_dir.filePath(name);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Answers the "Choose Source" sheet with "Gallery".
    static void chooseGallery()
    {
        QWidget *sheet = nullptr;
        // Polls every widget for up to 3 seconds for a visible MediaSourceSheet. An ASSERT in a
        // void helper only returns from the helper, so if the sheet is missing the click is
        // skipped but the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == QLatin1String("MediaSourceSheet") && w->isVisible())
                        sheet = w;
                return sheet != nullptr;
            },
            3000));
        auto *gallery = sheet->findChild<QAbstractButton *>(QStringLiteral("MediaSourceGallery"));
        ASSERT_NE(gallery, nullptr);
        QTest::mouseClick(gallery, Qt::LeftButton);
    }

    static void openPanel(RecordPanel *panel)
    {
        ASSERT_NE(panel, nullptr);
        // The header's object name is the panel's name plus "Header"; for example, a panel named
        // "Contacts" has the header "ContactsHeader".
        auto *header = panel->findChild<QWidget *>(panel->objectName() + QStringLiteral("Header"));
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(header, Qt::LeftButton);
        flush();
        ASSERT_TRUE(panel->isOpen());
    }

    // Gives an empty string when no window is open, so tests that never opened one compare against
    // "".
    QString snack() const { return m_window ? currentSnackBarText(m_window.get()) : QString(); }

    // Opens a fresh connection on each call, separate from SQLiteManager's. The handle made inside
    // exec or scalar is released when that statement ends.
    std::unique_ptr<SqliteDatabase> raw() { return SqliteDatabase::open(m_path); }
    void exec(const char *sql, const QVariantList &values = {}) { raw()->execute(sql, values); }
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values); }

    // Declared first, so it is destroyed last, after the window, the server and the store it
    // outlives.
    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    std::shared_ptr<MemorySecureStore> store;
    LinkCatcher links;
    std::unique_ptr<QWidget> m_window;
    // Null until openWindow; page() and snack() check the router or the window before using it.
    FFRouter *m_router = nullptr;
};
