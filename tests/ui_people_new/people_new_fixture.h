/*
 * Gives each people-new test its own SQLite file in a temporary directory, a local HTTP server
 * used as the API root, a fixed clock, and app state read from an in-memory secure store. SetUp
 * points shared singletons at these members and seeds two schools with their lookup rows. TearDown
 * then restores those globals so the next test starts clean. Tests call openForm to push the form
 * through the router and wait until its lists have loaded. The other helpers drive widgets by
 * object name and read the database through a connection of their own.
 */
#pragma once

#include "core/app_state.h"
#include "core/clock.h"
#include "core/environment_values.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/memory_secure_store.h"
#include "support/placeholder_routes.h"
#include "support/qt_printers.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "sync/sync_singleton.h"
#include "ui/components/result_sheet.h"
#include "ui/pages/people_new/create_new_person_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// The new-person form over the real route table (every other page a
// placeholder): a real database file with two schools and their lookups, the
// stand-in server as "ApiRoot", a clock fixed at 2024-06-10 15:30.
class PeopleNewTest : public ::testing::Test
{
public:
    // The same token goes to the server's account and into the store as ff_token, so both sides
    // hold one value.
    static constexpr const char *kToken = "token-7";

protected:
    void SetUp() override
    {
        // An ASSERT here only returns from SetUp, but it stops the database being created under a
        // directory that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        // The file sits inside the temporary directory, so every test starts from an empty
        // database that is removed with the fixture.
        m_path = m_dir.filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
        // The database is opened before the schema is set up, and both finish before seed()
        // inserts into its tables.
        runSync(SQLiteManager::instance().initialize(m_path));
        runSync(SQLiteManager::instance().setupDatabase());
        // The server must be listening before its root is read as ApiRoot below.
        ASSERT_TRUE(server.listen());
        server.setAccount(QStringLiteral("desk"), QStringLiteral("pw"), QString::fromLatin1(kToken),
            QStringLiteral("2099-01-01T00:00:00Z"));
        FFDevEnvironmentValues::instance().ApiRoot = server.root();
        // A short timeout stops a request that gets no answer from stalling a test; TearDown puts
        // back 60.
        InstallationSettings::instance().httpTimeoutSeconds = 2;
        // Sync is told it is always online, so network checks never block or skip work in these
        // tests.
        SyncSingleton::instance().setOnlineCheck([] { return true; });
        // Error reports are collected into `reports` for tests to inspect; TearDown clears the
        // sink before the fixture that owns the list goes away.
        setErrorSink([this](const ErrorReport &r) { reports.append(r); });
        AppStateNotifier::instance().stopShowingSplashImage();
        // The global clock points at this fixture's member, so it must be set back to null in
        // TearDown before the member is destroyed.
        Clock::setInstance(&clock);

        FFAppState &s = FFAppState::instance();
        store = std::make_shared<MemorySecureStore>();
        // These three entries are what initializePersistedState reads back as the saved session
        // and login.
        store->values = { { "ff_token", kToken }, { "ff_expires", "2099-01-01T00:00:00Z" },
            { "ff_LoginDetails", R"({"Username":"desk","Password":"pw"})" } };
        runSync(s.initializePersistedState(store));
        // FFAppState is a singleton shared by all tests, so flags left set by an earlier test are
        // cleared here.
        s.shouldStopSync = false;
        s.syncInProgress = false;
        // Starting from non-empty error texts lets a test prove that opening the form clears them.
        s.emailError = QStringLiteral("old");
        s.mobileError = QStringLiteral("old");
        seed();
    }

    void TearDown() override
    {
        // Closing windows first, then flushing and pausing sync and waiting for writes, lets
        // queued work finish before the database is closed.
        closeWindow();
        flush(); // what the window's end queued runs once before the pause
        runSync(SyncSingleton::instance().pause()).reset();
        runSync(FFAppState::instance().waitForWrites());
        Clock::setInstance(nullptr);
        setErrorSink({});
        SyncSingleton::instance().setOnlineCheck({});
        runSync(SQLiteManager::instance().close());
        InstallationSettings::instance().httpTimeoutSeconds = 60;
    }

    void seed()
    {
        // Ids 7 and 9 are the two schools: tests open the form on 7 and switch to 9.
        exec("INSERT INTO Client (ClientId, ClientName) VALUES (7, 'Riverside Dojo'), (9, 'Hilltop Club')");
        exec("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'Male'), (2, 'Female'), (3, 'Not Given')");
        // Source 1 has a NULL ClientId, so it shows for every school, and also when no school is
        // chosen. For example, school 7 lists Leaflet and Walk In, and school 0 lists only Walk
        // In.
        exec("INSERT INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (1, NULL, 'Walk In'), "
             "(2, 7, 'Leaflet'), (3, 9, 'Website')");
        // Client 7 has two stages and client 9 has one, so a change of school visibly swaps the
        // list.
        exec("INSERT INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (5, 7, 'Enquiry', 1), "
             "(6, 7, 'Trial', 2), (8, 9, 'Booked', 1)");
        // Three conditions belong to client 7 and one to client 9.
        exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES "
             "(7, 31, 'Asthma'), (7, 32, 'Diabetes'), (7, 33, 'Epilepsy'), (9, 41, 'Allergy')");
    }

    // A window whose router shows "Home" (a placeholder) with the form pushed over it.
    CreateNewPersonWidget *openForm(std::optional<qint64> clientId = 7)
    {
        // Every route but CreateNewPerson is a placeholder page, and the window has a fixed size
        // so layout checks give the same result on each run.
        EXPECT_TRUE(showRouterWindow(
            m_window, m_router, routesWithPlaceholders({ QStringLiteral("CreateNewPerson") }), QSize(1024, 900)));
        // Home is shown first so that Cancel or Back has a page to return to.
        m_router->go(QStringLiteral("Home"));
        FFQueryParams params;
        // With no id the parameter is left out entirely, while 0 is still sent as "0".
        if (clientId)
            params.append({ QStringLiteral("currentClientId"), QString::number(*clientId) });
        m_router->push(QStringLiteral("CreateNewPerson"), params);
        auto *form = qobject_cast<CreateNewPersonWidget *>(m_router->currentPage());
        EXPECT_NE(form, nullptr);
        if (form) {
            // EXPECT rather than ASSERT, so a slow load is reported but the form is still returned
            // to the caller.
            EXPECT_TRUE(QTest::qWaitFor([&] { return listsShown(form); }, 5000));
        }
        return form;
    }

    static bool listsShown(CreateNewPersonWidget *form)
    {
        // Only these five lists are awaited; PersonType and Relationship are not checked here.
        for (const char *n : { "School", "Gender", "ProspectSource", "ProspectStage", "MedicalConditions" })
            if (!form->findChild<TesselDropDownBase *>(QString::fromLatin1(n)))
                return false;
        return form->loaded();
    }

    void closeWindow()
    {
        // Any open dialog, such as the date picker, is closed before the router window so nothing
        // modal outlives the test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(w))
                box->close();
        closeRouterWindow(m_window, m_router);
    }

    static void flush() { flushEvents(); }

    // Looks the widget up by object name; the result is null when no child has that name or it is
    // of another type.
    template <typename W = QWidget> static W *child(QWidget *form, const char *name)
    {
        return form->findChild<W *>(QString::fromLatin1(name));
    }
    static TesselDropDownBase *dropDown(QWidget *form, const char *name)
    {
        return child<TesselDropDownBase>(form, name);
    }
    // Chooses the menu entry labelled `label`.
    static void choose(QWidget *form, const char *name, const QString &label)
    {
        TesselDropDownBase *d = dropDown(form, name);
        ASSERT_NE(d, nullptr) << name;
        // The index comes from the menu's visible labels, so the label must match exactly.
        const int at = int(d->menuLabels().indexOf(label));
        ASSERT_GE(at, 0) << label.toStdString();
        // A multi-select list toggles the entry, so choosing the same label twice deselects it
        // again.
        if (d->isMultiSelect())
            d->toggleIndex(at);
        else
            d->chooseIndex(at);
    }
    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *field = child<QLineEdit>(form, name);
        ASSERT_NE(field, nullptr) << name;
        // Keys go to the focused field one at a time, so the field's per-key rules run as they
        // would for a user.
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    static QString text(QWidget *form, const char *name)
    {
        // A line edit is tried before a label, and a label hidden from the form reads as empty.
        if (auto *field = child<QLineEdit>(form, name))
            return field->text();
        if (auto *label = child<QLabel>(form, name))
            return label->isVisibleTo(form) ? label->text() : QString();
        // A name that matches neither type gives a text that can never equal a real field value,
        // so a misspelt name cannot pass.
        return QStringLiteral("<missing>");
    }

    // The open date picker answers with `date`, or is dismissed (none).
    void answerPicker(CreateNewPersonWidget *form, std::optional<QDate> date)
    {
        QTest::mouseClick(child<QWidget>(form, "DateOfBirthTap"), Qt::LeftButton);
        QDialog *picker = nullptr;
        // Uses qWaitFor's default timeout, and the lambda also stores the dialog that was found.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (picker = child<QDialog>(form, "BirthDatePicker")) && picker->isVisible(); }));
        // A guarded pointer becomes null when the dialog is destroyed, which is how the wait below
        // sees the picker has gone.
        const QPointer<QDialog> answered(picker);
        if (date) {
            picker->findChild<QCalendarWidget *>()->setSelectedDate(*date);
            picker->accept();
        } else {
            picker->reject();
        }
        // The picker is deleted once its answer has been taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.isNull(); }, 5000));
        // Runs the events that remain, so the form shows the answer before the caller reads it.
        flush();
    }

    // Each call opens a new connection, separate from SQLiteManager's, and the connection is
    // closed when the temporary is destroyed.
    std::unique_ptr<SqliteDatabase> raw() { return SqliteDatabase::open(m_path); }
    void exec(const char *sql, const QVariantList &values = {}) { raw()->execute(sql, values); }
    qint64 count(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values).toLongLong(); }
    // The values of the first row (empty when there is none).
    QVariantList row(const char *sql, const QVariantList &values = {})
    {
        QVariantList out;
        const QList<SqliteRow> rows = raw()->query(sql, values);
        if (!rows.isEmpty())
            for (const SqliteRow::Column &c : rows.first().data())
                out.append(c.second);
        return out;
    }
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return raw()->scalar(sql, values); }

    // Declared first so it is destroyed last, after every member that uses the database file
    // inside it.
    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    FixedClock clock { QDateTime(QDate(2024, 6, 10), QTime(15, 30)) };
    std::shared_ptr<MemorySecureStore> store;
    QList<ErrorReport> reports;
    // Owned window and non-owning router pointer, both handed to showRouterWindow and to
    // closeRouterWindow.
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
};
