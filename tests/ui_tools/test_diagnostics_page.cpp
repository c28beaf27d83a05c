/*
 * Tests the diagnostics upload page. The send button is enabled only while a support code is
 * typed, and sending posts the whole database file as a multipart upload to the fake server, with
 * authorization, version, client, code and username headers. A result sheet then shows success or
 * failure, and after the display time the page returns to the settings menu. The fixture signs in
 * with client id 7, sets the display time to "0 seconds" and records every opened result sheet and
 * its message through a SignalWatch. It also sends Qt log messages to a static list, so tests can
 * check what was logged and what was not.
 */
#include "tools_fixture.h"

#include "signal_watch.h"

#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/snack_bar.h"
#include "ui/pages/tools/diagnostics_page_widget.h"
#include "ui/pages/tools/send_database_diagnostics.h"
#include "ui/tessel/ff_button_widget.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <optional>

namespace {

// Static storage, because the free message handler below cannot reach the fixture; each SetUp
// clears it.
QStringList &captured()
{
    static QStringList lines;
    return lines;
}

// Keeps only the message text; the type and the context are ignored.
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured().append(text);
}

class DiagnosticsPage : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        QMap<QString, QString> state = signedIn();
        // This client id is what the ClientId header must carry later.
        state.insert("ff_clientId", "7");
        restoreState(state);
        // Zero seconds makes each sheet close at once unless a test sets a longer time.
        setDisplayTime("0 seconds");
        m_watch.emplace(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [this](ResultSheet *s) {
            sheets.append(s);
            // What the sheet held when it opened (a sheet of 0 seconds is gone at once).
            if (auto *ok = qobject_cast<SuccessWidget *>(s->content()))
                shown.append("success: " + ok->message());
            else if (auto *failed = qobject_cast<FailedWidget *>(s->content()))
                shown.append("failed: " + failed->message());
        });
        captured().clear();
        // The previous handler is kept so that TearDown can reinstate it before the watch and the
        // tools fixture go.
        m_previousHandler = qInstallMessageHandler(capture);
    }

    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        m_watch.reset();
        ToolsTest::TearDown();
    }

    static void setDisplayTime(const QString &text)
    {
        // Changes only the display-time field through the app state's update callback.
        FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) { s.MessageDisplayTime = text; });
    }

    // By default the page is opened above the settings menu, so closing it lands on SettingsMain.
    DiagnosticsPageWidget *open(bool aboveSettings = true)
    {
        openTools("DiagnosticsPage", aboveSettings);
        return page<DiagnosticsPageWidget>();
    }

    QLineEdit *field() const { return child<QLineEdit>("DiagnosticsSupportCode"); }
    FFButtonWidget *sendButton() const { return child<FFButtonWidget>("DiagnosticsSend"); }

    // Types the code and presses the send button.
    void sendWith(const QString &code)
    {
        QTest::keyClicks(field(), code);
        click(sendButton());
    }

    void waitForSettingsMenu()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_router->currentRouteName() == "SettingsMain"; }, 5000));
    }

    QList<RecordedRequest> uploads() const { return server.requestsTo("POST", "/api/Application/3/diagnostic"); }

    // The bytes of the one file part of a multipart body.
    static QByteArray filePart(const RecordedRequest &r)
    {
        // For a Content-Type of "multipart/form-data; boundary=XYZ", the boundary is "--XYZ". The
        // part starts after the blank line that follows the filename header and ends at the CRLF
        // before the next boundary. The result is empty when the filename header or the closing
        // boundary is not found.
        const QByteArray type = r.header("Content-Type");
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
        const qsizetype head = r.body.indexOf("filename=\"rostela_backup.db\"");
        const qsizetype start = r.body.indexOf("\r\n\r\n", head) + 4;
        const qsizetype end = r.body.indexOf("\r\n" + boundary, start);
        return head < 0 || end < 0 ? QByteArray() : r.body.mid(start, end - start);
    }

    // Substring match over every captured log line.
    bool logged(const QString &text) const
    {
        for (const QString &line : captured())
            if (line.contains(text))
                return true;
        return false;
    }

    // QPointer, so a sheet that has been deleted reads as null instead of dangling.
    QList<QPointer<ResultSheet>> sheets;
    QStringList shown;
    QtMessageHandler m_previousHandler = nullptr;
    std::optional<SignalWatch> m_watch;
};

TEST_F(DiagnosticsPage, ShowsItsTextsAndEnablesSendOnlyWithACode)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(child<QLabel>("DiagnosticsTitle")->text(), "Diagnostics Upload");
    EXPECT_EQ(child<QLabel>("DiagnosticsIntro")->text(),
        "This tool is for support diagnostics only. \n\nPlease only proceed if advised by a support team member.\n\n "
        "This process may take a few minutes.");
    EXPECT_EQ(child<QLabel>("DiagnosticsCodeLabel")->text(), "Authorization Code");
    EXPECT_EQ(child<QLabel>("DiagnosticsCodeStar")->text(), "*");
    EXPECT_EQ(field()->placeholderText(), "Enter support code");
    EXPECT_EQ(field()->width(), 200);
    EXPECT_EQ(sendButton()->text(), "Send Database to Support");
    EXPECT_EQ(sendButton()->options().disabledColor, QColor(0xFFCCCCCC));

    // Enabled state follows whether the field holds text: empty, one letter, then empty again
    // after backspace.
    EXPECT_FALSE(sendButton()->isEnabled());
    QTest::keyClicks(field(), "A");
    EXPECT_TRUE(sendButton()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_FALSE(sendButton()->isEnabled());
}

TEST_F(DiagnosticsPage, SendsTheWholeDatabaseWithItsHeadersThenShowsSuccessAndCloses)
{
    // A client row with the signed-in client id.
    exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (7, 'North', 0)");
    // One second keeps the sheet and the page open long enough to observe them.
    setDisplayTime("1 second");
    DiagnosticsPageWidget *w = open();
    ASSERT_NE(w, nullptr);
    sendWith("AB 12");
    // The button shows loading while the upload is under way.
    EXPECT_TRUE(sendButton()->loading());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheets.isEmpty(); }, 5000));

    ASSERT_EQ(uploads().size(), 1);
    const RecordedRequest r = uploads().first();
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_EQ(r.header("api-version"), "2.0");
    EXPECT_EQ(r.header("ClientId"), "7");
    EXPECT_EQ(r.header("AuthCode"), "AB 12") << "sent as typed";
    EXPECT_EQ(r.header("Username"), kUser);
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(r.body.count("Content-Disposition"), 1) << "the file is the only form field";
    EXPECT_TRUE(r.body.contains("Content-Disposition: form-data; name=\"formFile\"; filename=\"rostela_backup.db\""));
    QFile db(m_path);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray onDisk = db.readAll();
    // The file on disk really is an SQLite database, so the byte comparison below is meaningful.
    EXPECT_TRUE(onDisk.startsWith("SQLite format 3"));
    EXPECT_EQ(filePart(r), onDisk) << "a whole copy of the database file";

    ASSERT_TRUE(sheets.first());
    auto *success = qobject_cast<SuccessWidget *>(sheets.first()->content());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->message(), "Database sent successfully");
    EXPECT_EQ(shown, QStringList { "success: Database sent successfully" });
    EXPECT_EQ(w->model()->sendResult, QString("Success"));
    EXPECT_EQ(m_router->currentRouteName(), "DiagnosticsPage") << "open for the display time";
    waitForSettingsMenu();
    // Once the menu is back, no result sheet may remain open.
    EXPECT_TRUE(openResultSheets(m_router).isEmpty());
    // Success is logged, but neither the support code nor the token appears in any log line.
    EXPECT_TRUE(logged("Database sent successfully"));
    EXPECT_FALSE(logged("AB 12"));
    EXPECT_FALSE(logged(kToken));
}

TEST_F(DiagnosticsPage, NoSchoolAndNoUserNameSendZeroAndAnEmptyName)
{
    // A state with a token but without client id or user name.
    restoreState({ { "ff_token", kToken }, { "ff_expires", "2099-01-01T00:00:00Z" } });
    ASSERT_NE(open(), nullptr);
    sendWith("AB12");
    waitForSettingsMenu();
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(uploads().first().header("ClientId"), "0");
    // The Username header is still sent, with an empty value.
    EXPECT_TRUE(uploads().first().hasHeader("Username"));
    EXPECT_EQ(uploads().first().header("Username"), "");
}

struct FailureCase
{
    const char *name;
    ScriptedReply reply;
    // Text the failure must log, containing the status, or -1 when no status arrived.
    const char *printed;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// The diagnostics fixture combined with gtest's parameter interface, so these tests keep its SetUp
// and TearDown.
class DiagnosticsFailure : public DiagnosticsPage, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DiagnosticsFailure, ShowsTheFailedSheetThenCloses)
{
    server.script("POST", "/api/Application/3/diagnostic", GetParam().reply);
    ASSERT_NE(open(), nullptr);
    sendWith("AB12");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheets.isEmpty(); }, 5000));
    EXPECT_EQ(shown, QStringList { "failed: Looks like there's a problem" }) << "never the success sheet";
    waitForSettingsMenu();
    EXPECT_TRUE(logged(GetParam().printed));
    EXPECT_FALSE(logged("Database sent successfully"));
    EXPECT_EQ(uploads().size(), 1) << "the upload is never sent twice";
}

// A 201 reply also counts as failure; dropped and unanswered replies both log -1.
INSTANTIATE_TEST_SUITE_P(Answers, DiagnosticsFailure,
    ::testing::Values(FailureCase { "Created", ScriptedReply::withStatus(201), "Failed: 201" },
        FailureCase { "WrongCode", ScriptedReply::withStatus(400), "Failed: 400" },
        FailureCase { "TokenRefused", ScriptedReply::withStatus(401), "Failed: 401" },
        FailureCase { "ServerError", ScriptedReply::withStatus(500), "Failed: 500" },
        FailureCase { "Dropped", ScriptedReply::dropped(), "Failed: -1" },
        FailureCase { "Unanswered", ScriptedReply::closedUnanswered(), "Failed: -1" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiagnosticsPage, SupportCodeWithALineBreakIsNeverSent)
{
    // CRLF, a lone LF, a lone CR and a trailing NUL character, each passed straight to the send
    // function.
    for (const QString &code : { QStringLiteral("AB\r\nX-Admin: 1"), QStringLiteral("AB\nX"), QStringLiteral("AB\rX"),
             QStringLiteral("AB") + QChar(0) }) {
        EXPECT_EQ(runSync(sendDatabaseDiagnostics(code)), "Failed");
    }
    // Whatever reaches the field by other ways than typing.
    ASSERT_NE(open(), nullptr);
    // setText bypasses typing. If the field ends up empty, nothing is sent; otherwise the send is
    // completed.
    field()->setText(QStringLiteral("AB\r\nX-Admin: 1"));
    if (!field()->text().isEmpty()) {
        click(sendButton());
        waitForSettingsMenu();
    }
    // Checked across every request the server recorded, not only the uploads.
    for (const RecordedRequest &r : server.requests()) {
        EXPECT_FALSE(r.hasHeader("X-Admin"));
        EXPECT_FALSE(r.header("AuthCode").contains('\n'));
    }
    EXPECT_FALSE(logged("X-Admin"));
}

TEST_F(DiagnosticsPage, MissingDatabaseFileSendsNothingAndKeepsThePage)
{
    ASSERT_NE(open(), nullptr);
    // The database file is removed after the page opens, so the failure comes at send time.
    ASSERT_TRUE(QFile::remove(m_path));
    sendWith("AB12");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sendButton()->loading(); }, 5000));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(m_router->currentRouteName(), "DiagnosticsPage");
    EXPECT_TRUE(sendButton()->isEnabled());
    // The snack bar message includes the full path that was looked up.
    EXPECT_EQ(currentSnackBarText(m_router), "Database file not found at: " + m_path);
}

TEST_F(DiagnosticsPage, TapOutsideTheSheetClosesItEarly)
{
    setDisplayTime("1 seconds");
    ASSERT_NE(open(), nullptr);
    sendWith("AB12");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheets.isEmpty(); }, 5000));
    QPointer<ResultSheet> sheet = sheets.first();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // On the panel: stays.
    auto *panel = static_cast<ResultPanelWidget *>(sheet->content())->panel();
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_TRUE(sheet && sheet->isVisible());
    // Above it, on the dimmed page: closes; the page closes after the wait.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 5));
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_EQ(m_router->currentRouteName(), "DiagnosticsPage");
    waitForSettingsMenu();
}

TEST_F(DiagnosticsPage, BackWithNothingBeneathGoesToTheFirstRoute)
{
    // Opened without the settings menu beneath it.
    ASSERT_NE(open(false), nullptr);
    click(child<QWidget>("DiagnosticsBack"));
    EXPECT_EQ(m_router->currentLocation(), "/");
}

TEST_F(DiagnosticsPage, ClosedDuringTheUploadShowsNothingAndNavigatesNowhere)
{
    // The upload reply is held back by 300 ms, leaving time to close the page first.
    server.script("POST", "/api/Application/3/diagnostic", ScriptedReply::delayed(300));
    ASSERT_NE(open(), nullptr);
    sendWith("AB12");
    click(child<QWidget>("DiagnosticsBack"));
    EXPECT_EQ(m_router->currentRouteName(), "SettingsMain");
    // The success log line shows that the upload finished after the page closed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return logged("Database sent successfully"); }, 5000));
    flush();
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(m_router->currentRouteName(), "SettingsMain");
    // No sheet was shown and no navigation happened; only the menu remains on the stack.
    EXPECT_EQ(m_router->depth(), 1);
}

} // namespace
