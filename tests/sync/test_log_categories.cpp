/*
 * Tests that each layer's logging category carries its dotted name, that a failed sync run writes
 * one debug line under the sync category, and that filter rules switch debug output per category.
 * A capture object installs a message handler that records each message's type, category and text
 * in a static list. When it ends, it restores the previous handler and clears the rules, so each
 * test creates one before logging anything.
 */
#include "api/api_logging.h"
#include "core/core_logging.h"
#include "db/db_logging.h"
#include "platform/platform_logging.h"
#include "sync/sync_logging.h"
#include "sync/sync_run.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct LoggedLine
{
    QtMsgType type;
    QString category;
    QString text;
};

// Every message that reaches the handler while it lives, with its category;
// the filter rules in force are cleared again when it ends.
class CategoryCapture
{
public:
    // The list is static and shared by all instances, so lines left by an earlier capture are
    // dropped before the handler goes in.
    CategoryCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&CategoryCapture::handle); }
    ~CategoryCapture()
    {
        qInstallMessageHandler(m_previous);
        // Empty rules undo whatever a test set, so later tests again see every level enabled.
        QLoggingCategory::setFilterRules(QString());
    }
    const QList<LoggedLine> &lines() const { return s_lines; }
    void clear() { s_lines.clear(); }

private:
    // A plain function, because Qt takes a bare function pointer with no instance, which is why
    // the list is static.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_lines.append({ type, QString::fromLatin1(context.category), text });
    }
    static inline QList<LoggedLine> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Expected text for markFailure called with "a request", which appears inside the parentheses.
const QString kIncomplete = QStringLiteral("Sync run incomplete (a request); the sync log keeps its previous time");

} // namespace

TEST(LogCategories, EachLayerHasItsNamedCategory)
{
    const QList<std::pair<const QLoggingCategory *, const char *>> cases {
        { &lcPlatform(), "rostela.platform" },
        { &lcCore(), "rostela.core" },
        { &lcDb(), "rostela.db" },
        { &lcApi(), "rostela.api" },
        { &lcSync(), "rostela.sync" },
    };
    for (const auto &[category, name] : cases) {
        EXPECT_STREQ(category->categoryName(), name);
        // Nothing is hidden until a rule says so: every level is on.
        EXPECT_TRUE(category->isDebugEnabled()) << name;
        EXPECT_TRUE(category->isWarningEnabled()) << name;
    }
}

TEST(LogCategories, AFailedRunsLineCarriesTheSyncCategory)
{
    CategoryCapture capture;
    SyncRun run(1);
    run.markFailure(QStringLiteral("a request"));
    // Exactly one line: markFailure logs once, and nothing else in the test writes to the handler.
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().front().type, QtDebugMsg);
    EXPECT_EQ(capture.lines().front().category, QStringLiteral("rostela.sync"));
    EXPECT_EQ(capture.lines().front().text, kIncomplete);
}

TEST(LogCategories, TheRulesSwitchOneLayersDebugMessagesOffAndOn)
{
    CategoryCapture capture;

    QLoggingCategory::setFilterRules(QStringLiteral("rostela.*.debug=false"));
    EXPECT_FALSE(lcSync().isDebugEnabled());
    EXPECT_FALSE(lcDb().isDebugEnabled());
    EXPECT_TRUE(lcSync().isWarningEnabled());
    // The sync debug line is filtered before it reaches the handler, so nothing is captured.
    SyncRun(1).markFailure(QStringLiteral("a request"));
    EXPECT_TRUE(capture.lines().isEmpty());

    // The later rule overrides the wildcard for sync alone, so the other layers stay off.
    QLoggingCategory::setFilterRules(QStringLiteral("rostela.*.debug=false\nrostela.sync.debug=true"));
    EXPECT_TRUE(lcSync().isDebugEnabled());
    EXPECT_FALSE(lcApi().isDebugEnabled());
    SyncRun(1).markFailure(QStringLiteral("a request"));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().front().text, kIncomplete);
    // The api debug line is still filtered, so the count stays at one.
    qCDebug(lcApi) << "not shown";
    EXPECT_EQ(capture.lines().size(), 1);

    capture.clear();
    // New rules replace the old set entirely, so only sync debug is turned off here.
    QLoggingCategory::setFilterRules(QStringLiteral("rostela.sync.debug=false"));
    SyncRun(1).markFailure(QStringLiteral("a request"));
    EXPECT_TRUE(capture.lines().isEmpty());
}
