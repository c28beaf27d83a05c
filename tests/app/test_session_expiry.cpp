/*
 * Tests that the listener starts one sign-in check when the app state reports a failed token
 * refresh while a token is stored, and acts on its answer. ScriptedRefresh and the dialog callback
 * both wait for release, so each test decides when a check or dialog ends. A PasswordChanged
 * answer opens one dialog, clears the flag, stops sync and drops the stored password. A Failed
 * answer leaves everything for the next update to try again.
 */
#include "app/session_expiry_listener.h"
#include "core/app_state.h"
#include "memory_secure_store.h"
#include "run_sync.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A sign-in whose answer the test gives when it likes.
class ScriptedRefresh : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
    QString answer = QStringLiteral("Failed");
    QCoro::Task<QString> operator()(QString, QString)
    {
        ++calls;
        // Waits until the test emits release, so the check stays in flight and the later updates
        // can be seen to start no second call.
        co_await qCoro(this, &ScriptedRefresh::release);
        co_return answer;
    }
signals:
    void release();
};

class SessionExpiryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto store = std::make_shared<MemorySecureStore>();
        store->values = {{"ff_token", "tok"}, {"ff_LoginDetails", R"({"Username":"amy","Password":"old"})"}};
        runSync(state.initializePersistedState(store));
        listener = std::make_unique<SessionExpiryListener>(
            state, [this](QString u, QString p) { return refresh(u, p); },
            [this]() -> QCoro::Task<void> {
                ++dialogs;
                // Waits on the same signal, but the release that ended the check has already
                // passed, so the dialog stays open for the rest of the test.
                co_await qCoro(&refresh, &ScriptedRefresh::release);
            });
    }

    FFAppState state;
    ScriptedRefresh refresh;
    int dialogs = 0;
    std::unique_ptr<SessionExpiryListener> listener;
};

TEST_F(SessionExpiryTest, NoCheckWithoutTokenOrWithoutFailedRefresh)
{
    state.update(); // flag clear
    state.update([&] {
        state.tokenRefreshFailed = true;
        // With the token cleared in the same update, the set flag alone starts no check.
        state.setToken(QString());
    });
    EXPECT_EQ(refresh.calls, 0);
}

TEST_F(SessionExpiryTest, OneCheckAtATimeAndOneDialog)
{
    state.update([&] { state.tokenRefreshFailed = true; });
    state.update();
    state.update();
    EXPECT_EQ(refresh.calls, 1);

    refresh.answer = QStringLiteral("PasswordChanged");
    QSignalSpy finished(listener.get(), &SessionExpiryListener::checkFinished);
    emit refresh.release();
    // checkFinished may already have fired during the emit, so the spy's count is read before
    // waiting.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(2000));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(state.tokenRefreshFailed);
    EXPECT_TRUE(state.shouldStopSync);
    EXPECT_EQ(state.LoginDetails().username(), "amy");
    EXPECT_FALSE(state.LoginDetails().Password.has_value());

    // While the dialog is open a new failure starts nothing.
    state.update([&] { state.tokenRefreshFailed = true; });
    EXPECT_EQ(refresh.calls, 1);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(SessionExpiryTest, FailedAnswerTriesAgainAtTheNextNotification)
{
    state.update([&] { state.tokenRefreshFailed = true; });
    QSignalSpy finished(listener.get(), &SessionExpiryListener::checkFinished);
    emit refresh.release();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(2000));
    EXPECT_TRUE(state.tokenRefreshFailed);
    EXPECT_EQ(state.LoginDetails().password(), "old");
    EXPECT_EQ(dialogs, 0);
    state.update();
    EXPECT_EQ(refresh.calls, 2);
    // Ends the second check's wait before the fixture is torn down.
    emit refresh.release();
}

} // namespace

#include "test_session_expiry.moc"
