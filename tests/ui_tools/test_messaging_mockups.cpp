/*
 * Checks the three messaging mock-up pages (inbox, conversation and notifications) opened through
 * the tools fixture's router. A parameterised suite runs two tests on each page, driven by a
 * MockUpCase. The first opens the page as the first route and checks its fixed sample labels,
 * footer image and icon bar. The second opens it above the settings menu and presses every
 * non-icon-bar button, then checks that settings, client id, server requests and the Client table
 * are unchanged and that the icon bar still navigates. A plain fixture adds checks tied to each
 * page's model.
 */
#include "tools_fixture.h"

#include "ui/pages/tools/messaging_mockups.h"
#include "ui/pages/tools/tools_common.h"
#include "ui/tessel/ff_button_widget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {

// One parameter set: route is the name handed to openTools and expected back from the router,
// location the path the router reports for it.
struct MockUpCase
{
    const char *route;
    const char *location;
    // Object name and text of each sample label.
    QList<std::pair<const char *, const char *>> texts;
};

class MessagingMockUps : public ToolsTest, public ::testing::WithParamInterface<MockUpCase>
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        restoreState(signedIn());
    }

    // Settings serialised to a JSON string, so one before-and-after string comparison catches any
    // change.
    QString settingsJson() const { return FFAppState::instance().Settings().serialize(); }
};

TEST_P(MessagingMockUps, ShowTheirSampleContentWhateverTheData)
{
    // A client row exists only in this test, so the labels are shown to stay at their sample text
    // even when real data is present.
    exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0)");
    // false opens the page as the first route, with no settings menu beneath it.
    openTools(GetParam().route, false);
    ASSERT_EQ(m_router->currentRouteName(), GetParam().route);
    EXPECT_EQ(m_router->currentLocation(), GetParam().location);
    for (const auto &[name, text] : GetParam().texts) {
        auto *l = child<QLabel>(name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->text(), QString::fromUtf8(text)) << name;
        EXPECT_TRUE(l->isVisible()) << name;
    }
    auto *footer = child<QLabel>("MessagingFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->pixmap().width(), 200);
    EXPECT_NE(child<QWidget>("IconBarBack"), nullptr);
    EXPECT_NE(child<QWidget>("IconBarSettings"), nullptr);
    // The icon bar offers back and settings only: log-out and refresh must be absent.
    EXPECT_EQ(child<QWidget>("IconBarLogOut"), nullptr);
    EXPECT_EQ(child<QWidget>("IconBarRefresh"), nullptr);
}

TEST_P(MessagingMockUps, NoControlChangesStateSettingsOrDatabase)
{
    openTools(GetParam().route);
    const QString settings = settingsJson();
    const int clientId = FFAppState::instance().clientId();
    QWidget *page = m_router->currentPage();
    // Only the conversation page has this field; typing and pressing Return must not send anything
    // or change state.
    if (auto *field = page->findChild<QLineEdit *>("ConversationField")) {
        EXPECT_EQ(field->placeholderText(), "Type a message");
        QTest::keyClicks(field, "hello");
        QTest::keyClick(field, Qt::Key_Return);
    }
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
        const QString name = b->objectName();
        // Icon bar buttons navigate away, so they are skipped here and checked after the state
        // comparison.
        if (name.startsWith("IconBar"))
            continue;
        click(b);
        flush();
        EXPECT_EQ(m_router->currentRouteName(), GetParam().route) << name.toStdString();
    }
    EXPECT_EQ(settingsJson(), settings);
    EXPECT_EQ(FFAppState::instance().clientId(), clientId);
    EXPECT_TRUE(server.requests().isEmpty());
    // The Client table stays empty, because this test seeds no client and no control wrote one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Client"), 0);

    click(child<QWidget>("IconBarSettings"));
    // openTools put SettingsMain below the page, and the settings button pushes a second
    // SettingsMain on top.
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "SettingsMain", GetParam().route, "SettingsMain" }));
    // Popping returns to the mock-up, whose back button then pops it, leaving only the settings
    // menu.
    m_router->pop();
    flush();
    click(child<QWidget>("IconBarBack"));
    flush();
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "SettingsMain" });
}

INSTANTIATE_TEST_SUITE_P(Pages, MessagingMockUps,
    ::testing::Values(
        MockUpCase { "Message", "/message",
            { { "InboxTitle", "Inbox" }, { "InboxEntryName", "XYZ School" }, { "InboxEntryTitle", "Message Title" } } },
        MockUpCase { "Conversation", "/conversation",
            { { "ConversationName", "XYZ School" }, { "ConversationDay", "Tuestday, 24 January" },
                { "ConversationFrom", "XYZ School" }, { "ConversationText", "Message" },
                { "ConversationTime", "14:20" } } },
        MockUpCase { "Notification", "/notification",
            { { "NotificationsTitle", "Notifications" }, { "NotificationsUnread", "Only show unread" },
                { "NotificationsHeading", "TODAY(message date)" }, { "NotificationsEntryTitle", "Message Title" } } }),
    [](const auto &info) { return std::string(info.param.route); });

class MessagingPages : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        restoreState(signedIn());
    }
};

TEST_F(MessagingPages, InboxButtonsAreTheThreeSamples)
{
    openTools("Message");
    EXPECT_EQ(child<FFButtonWidget>("InboxAll")->text(), "All");
    EXPECT_EQ(child<FFButtonWidget>("InboxUnread")->text(), "Unread Messages");
    EXPECT_EQ(child<FFButtonWidget>("InboxNew")->text(), "+ New");
}

TEST_F(MessagingPages, UnreadSwitchOnlyMovesInTheModel)
{
    openTools("Notification");
    auto *w = page<NotificationWidget>();
    ASSERT_NE(w, nullptr);
    auto *toggle = child<ToggleSwitch>("NotificationsUnreadSwitch");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(w->model()->onlyShowUnread);
    // Clicking flips the flag in the page's model; nothing else is expected to react.
    click(toggle);
    EXPECT_TRUE(w->model()->onlyShowUnread);
    ASSERT_NE(w->model()->iconBarModel, nullptr);
}

TEST_F(MessagingPages, ConversationFieldBelongsToTheModel)
{
    openTools("Conversation");
    auto *w = page<ConversationWidget>();
    ASSERT_NE(w, nullptr);
    // The model holds a pointer to the page's line edit, compared by address through data().
    EXPECT_EQ(w->model()->messageController.data(), child<QLineEdit>("ConversationField"));
    EXPECT_EQ(child<QWidget>("ConversationBubble")->size(), QSize(159, 100));
}

} // namespace
