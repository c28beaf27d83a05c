/*
 * Tests how FFAppState restores its persisted fields from a secure store, reports changes and
 * writes them back. Most tests use a shared in-memory store they keep a pointer to, so they can
 * inject failed reads or slow writes and then inspect its log and values. runSync drives each
 * coroutine to the end before the next step. The file-backed tests cover failed writes, a setter
 * returning before its write reaches the disk, and the last writes being on disk when the process
 * ends; the last of these runs a separate child test process.
 */
#include "case_names.h"
#include "child_tests.h"
#include "core/app_state.h"
#include "memory_secure_store.h"
#include "platform/file_secure_store.h"
#include "run_sync.h"
#include "store_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns a fresh store filled with the given key/text pairs. The caller keeps the shared pointer
// so it can still set failingReads or writeDelayMs, or read log and values, after handing the
// store to the state.
std::shared_ptr<MemorySecureStore> storeWith(QMap<QString, QString> values)
{
    auto store = std::make_shared<MemorySecureStore>();
    store->values = std::move(values);
    return store;
}

// One restore case: a single stored key, its stored text, and a predicate the restored state must
// satisfy.
struct RestoreCase
{
    const char *name;
    QString key;
    QString stored;
    std::function<bool(const FFAppState &)> holds;
};

// GoogleTest calls this to print a parameter in its messages; only the name is printed, since the
// std::function member has nothing readable to show.
void PrintTo(const RestoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppStateRestore : public ::testing::TestWithParam<RestoreCase>
{
};

// Text that cannot be decoded must still leave secureStoreReadFailed false: a bad value is not a
// failed read.
TEST_P(AppStateRestore, DecodesStoredText)
{
    const RestoreCase &c = GetParam();
    FFAppState state;
    runSync(state.initializePersistedState(storeWith({{c.key, c.stored}})));
    EXPECT_TRUE(c.holds(state)) << c.name;
    EXPECT_FALSE(state.secureStoreReadFailed());
}

// Only a fully decimal client id is taken, so "12a" keeps 0 and a minus sign is kept for day; only
// lowercase "true" sets the camera flag. Settings that are not JSON keep firstStart(), while "{}"
// is read as a record with every field absent.
INSTANTIATE_TEST_SUITE_P(Cases, AppStateRestore,
    ::testing::Values(RestoreCase { "decimal client id", "ff_clientId", "12",
                          [](const FFAppState &s) { return s.clientId() == 12; } },
        RestoreCase { "non-decimal client id keeps 0", "ff_clientId", "12a",
            [](const FFAppState &s) { return s.clientId() == 0; } },
        RestoreCase { "negative day", "ff_day", "-3", [](const FFAppState &s) { return s.day() == -3; } },
        RestoreCase { "cross axis count text keeps 6", "ff_crossAxisCount", "six",
            [](const FFAppState &s) { return s.crossAxisCount() == 6; } },
        RestoreCase { "camera facing TRUE reads false", "ff_cameraFacingBack", "TRUE",
            [](const FFAppState &s) { return !s.cameraFacingBack(); } },
        RestoreCase { "camera facing true", "ff_cameraFacingBack", "true",
            [](const FFAppState &s) { return s.cameraFacingBack(); } },
        RestoreCase { "initial upload finished", "ff_initialUploadFinished", "true",
            [](const FFAppState &s) { return s.initialUploadFinished(); } },
        RestoreCase {
            "token text as it is", "ff_token", "a b=c", [](const FFAppState &s) { return s.token() == "a b=c"; } },
        RestoreCase { "login details", "ff_LoginDetails", R"({"Username":"amy","Password":"pw"})",
            [](const FFAppState &s) {
                return s.LoginDetails().username() == "amy" && s.LoginDetails().password() == "pw";
            } },
        RestoreCase { "settings not JSON keeps first start", "ff_Settings", "not json",
            [](const FFAppState &s) { return s.Settings() == SettingsStruct::firstStart(); } },
        RestoreCase { "settings {} reads getter defaults", "ff_Settings", "{}",
            [](const FFAppState &s) {
                // The reverse of firstStart(), which has "3 seconds" and biometricAuth false (see
                // the empty-store test), so this tells the two paths apart.
                return s.Settings().messageDisplayTime().isEmpty() && s.Settings().biometricAuth();
            } }),
    NameByCase());

TEST(AppState, EmptyStoreKeepsEveryDefault)
{
    FFAppState state;
    runSync(state.initializePersistedState(storeWith({})));
    EXPECT_TRUE(state.cameraFacingBack());
    EXPECT_FALSE(state.initialUploadFinished());
    EXPECT_EQ(state.crossAxisCount(), 6);
    EXPECT_EQ(state.day(), 1);
    EXPECT_EQ(state.month(), 1);
    EXPECT_EQ(state.clientId(), 0);
    EXPECT_TRUE(state.token().isEmpty());
    EXPECT_EQ(state.Settings().messageDisplayTime(), "3 seconds");
    EXPECT_FALSE(state.Settings().biometricAuth());
    EXPECT_EQ(state.lessonNameFilters().photoConsent(), "All");
    EXPECT_FALSE(state.secureStoreReadFailed());
}

// The broken Settings record falls back to firstStart() while the other keys in the same store are
// still restored.
TEST(AppState, BrokenRecordDoesNotStopTheOtherFields)
{
    FFAppState state;
    runSync(state.initializePersistedState(
        storeWith({{"ff_Settings", "{broken"}, {"ff_token", "tok"}, {"ff_clientId", "7"}})));
    EXPECT_EQ(state.token(), "tok");
    EXPECT_EQ(state.clientId(), 7);
    EXPECT_EQ(state.Settings(), SettingsStruct::firstStart());
}

TEST(AppState, FailedReadIsNotAbsent)
{
    auto store = storeWith({{"ff_token", "tok"}, {"ff_clientId", "7"}});
    // Only the login details read fails; the others still succeed.
    store->failingReads = {"ff_LoginDetails"};
    FFAppState state;
    runSync(state.initializePersistedState(store));
    // The other keys are restored; the failure is remembered, not taken for "nothing stored".
    EXPECT_EQ(state.token(), "tok");
    EXPECT_EQ(state.clientId(), 7);
    EXPECT_TRUE(state.secureStoreReadFailed());
}

// Setters, struct updates and plain public flags change state without emitting changed; only
// update() emits, once per call. The form that takes a function runs it and then emits, so two
// calls give a count of 2.
TEST(AppState, UpdateNotifiesOnceAndSettersNotifyNobody)
{
    FFAppState state;
    runSync(state.initializePersistedState(storeWith({})));
    QSignalSpy spy(&state, &FFAppState::changed);
    state.setClientId(3);
    state.updateSettingsStruct([](SettingsStruct &s) { s.ScreenAwake = true; });
    state.syncInProgress = true;
    EXPECT_EQ(spy.count(), 0);
    state.update();
    EXPECT_EQ(spy.count(), 1);
    state.update([&] { state.tokenRefreshFailed = true; });
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(state.tokenRefreshFailed);
}

TEST(AppState, WritesReachTheStoreInTheOrderRequested)
{
    auto store = storeWith({{"ff_token", "old"}});
    // Each write takes 5 ms, so writes that were allowed to overlap or reorder would show up in
    // the log.
    store->writeDelayMs = 5;
    FFAppState state;
    runSync(state.initializePersistedState(store));
    state.setMonth(4);
    state.setMonth(9);
    state.deleteToken();
    state.setToken(QString());
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QStringLiteral("amy");
        d.Password.reset();
    });
    runSync(state.waitForWrites());
    // deleteToken logs a remove, while setToken with an empty string logs a write of an empty
    // value. The password that was reset is left out of the written JSON entirely.
    EXPECT_EQ(store->log, (QStringList{"write ff_month=4", "write ff_month=9", "remove ff_token", "write ff_token=",
                                       R"(write ff_LoginDetails={"Username":"amy"})"}));
    EXPECT_EQ(store->values.value("ff_month"), "9");
    EXPECT_EQ(store->values.value("ff_token"), "");
}

// The first state is closed inside its own scope after waitForWrites, and a second state then
// restores from the same store.
TEST(AppState, RestoresWhatItWrote)
{
    auto store = storeWith({});
    {
        FFAppState state;
        runSync(state.initializePersistedState(store));
        state.setClientName(QStringLiteral("North Dojo"));
        state.setCameraFacingBack(false);
        state.updateLessonNameFiltersStruct([](LessonNameFiltersStruct &f) {
            f.Tags = QStringList{"Medical Condition"};
            f.PhotoConsent = QStringLiteral("NoConsent");
        });
        state.updateSettingsStruct([](SettingsStruct &s) {
            s.updateSoundsIndividual([](SoundOptionsStruct &o) { o.UnsuccessfulAttendance = false; });
        });
        runSync(state.waitForWrites());
    }
    FFAppState again;
    runSync(again.initializePersistedState(store));
    EXPECT_EQ(again.clientName(), "North Dojo");
    EXPECT_FALSE(again.cameraFacingBack());
    EXPECT_EQ(again.lessonNameFilters().tags(), QStringList{"Medical Condition"});
    EXPECT_EQ(again.lessonNameFilters().photoConsent(), "NoConsent");
    EXPECT_FALSE(again.Settings().soundsIndividual().unsuccessfulAttendance());
    // Changing one sound option keeps its sibling at its default.
    EXPECT_TRUE(again.Settings().soundsIndividual().successfulAttendance());
}

// A global because qInstallMessageHandler takes a plain function pointer, which cannot capture a
// local list.
QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

// A plain file sits where the store's folder should be, so every write fails. Each failure is
// expected as its own warning naming its key, in the order the setters ran. The old handler is put
// back before the asserts so their output goes through it.
TEST(AppState, AFailedWriteIsReportedWithItsKey)
{
    QTemporaryDir dir;
    // The store's folder cannot be made: a file holds its name.
    QFile blocker(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FFAppState state;
    runSync(state.initializePersistedState(makeFileSecureStore(dir.filePath(QStringLiteral("store/store.json")))));
    g_warnings.clear();
    const auto previous = qInstallMessageHandler(keepWarning);
    state.setToken(QStringLiteral("t-1"));
    state.setClientId(4);
    runSync(state.waitForWrites());
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_warnings.size(), 2) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings[0].startsWith(QStringLiteral("Secure store write of ff_token failed: secure store not writable")))
        << g_warnings[0].toStdString();
    EXPECT_TRUE(g_warnings[1].startsWith(QStringLiteral("Secure store write of ff_clientId failed: secure store not writable")))
        << g_warnings[1].toStdString();
    EXPECT_EQ(state.token(), "t-1"); // kept in memory
}

// The gated file holds each save until open() is called, so the setters can be seen returning
// while the first save is still blocked.
TEST(AppState, ASetterReturnsWhileItsWriteIsStillOnItsWayToTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secure_store.json"));
    auto file = std::make_shared<GatedStoreFile>(path);
    FFAppState state;
    runSync(state.initializePersistedState(makeFileSecureStore(file)));
    state.setClientId(7);
    state.setClientName(QStringLiteral("North Dojo"));
    // Both returned while the disk holds the first write at its gate.
    ASSERT_TRUE(file->savesBegun(1));
    // Nothing has reached the path yet, because the first save is still held at the gate.
    EXPECT_FALSE(QFile::exists(path));
    file->open();
    runSync(state.waitForWrites());
    // The last save holds both keys, with the client id stored as text.
    EXPECT_EQ(file->saved().back(), (QJsonObject { { "ff_clientId", "7" }, { "ff_clientName", "North Dojo" } }));
}

// Not a test of its own (the ChildProcess suites are left out of the test
// list): the process's app state, on a slow disk, changed just before the
// process ends the ordinary way.
TEST(ChildProcessAppStateWrites, ChangesAndEnds)
{
    // Uses the process-wide instance, so the writes still pending are the ones the process's own
    // ending has to complete. The path comes from the parent test through the environment.
    FFAppState &state = FFAppState::instance();
    const QString path = qEnvironmentVariable("ROSTELA_TEST_STORE_FILE");
    ASSERT_FALSE(path.isEmpty());
    runSync(state.initializePersistedState(makeFileSecureStore(std::make_shared<SlowStoreFile>(path))));
    state.setClientName(QStringLiteral("North Dojo"));
    state.setClientId(12);
    state.setToken(QStringLiteral("t-9"));
}

// Runs only the child test above in a separate process, checks that it ended normally with code 0,
// and then reads the file it left behind.
TEST(AppState, TheLastWritesAreOnDiskWhenTheProcessEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secure_store.json"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("ROSTELA_TEST_STORE_FILE"), path);
    const ChildTestRun child = runChildTests(QStringLiteral("ChildProcessAppStateWrites.ChangesAndEnds"), env);
    ASSERT_TRUE(child.ended) << "the child did not end";
    ASSERT_EQ(child.status, QProcess::NormalExit);
    ASSERT_EQ(child.exitCode, 0);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "nothing was written";
    // All three values set just before the child ended must be in the file.
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(),
        (QJsonObject { { "ff_clientName", "North Dojo" }, { "ff_clientId", "12" }, { "ff_token", "t-9" } }));
}

} // namespace
