#include "main_fixture.h"
#include "support/qt_printers.h"
#include "support/pixel_checks.h"

#include "db/sqlite_database.h"
#include "support/dialog_checks.h"
#include "support/file_mode.h"

#include "ui/components/snack_bar.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// ---- the decision on its own

struct DecisionCase
{
    // Each flag maps to one LoginOpeningState field.
    bool password, username, refreshFailed, uploadFinished, readFailed;
    LoginOpening expected;
    // Defaults to true, so only the table's last row needs to give it.
    bool schoolChosen = true;
};

class LoginDecision : public ::testing::TestWithParam<DecisionCase>
{
};

TEST_P(LoginDecision, FollowsTheTable)
{
    const DecisionCase &c = GetParam();
    LoginOpeningState s;
    s.passwordStored = c.password;
    s.usernameStored = c.username;
    s.tokenRefreshFailed = c.refreshFailed;
    s.initialUploadFinished = c.uploadFinished;
    s.storeReadFailed = c.readFailed;
    s.schoolChosen = c.schoolChosen;
    EXPECT_EQ(loginOpeningDecision(s), c.expected);
}

// Rows in the table show which flags take precedence. With nothing stored, WipeDevice wins even
// when a refresh failed, and a read failure gives StoreUnreadable. A failed refresh with anything
// stored gives SessionExpired. A stored password with the upload finished gives PinLock, even when
// the read failed. Without the upload finished, the result is LoginRequired. A username alone
// gives ShowForm. The last row has the same flags as a PinLock row, but with no school chosen the
// result is LoginRequired.
INSTANTIATE_TEST_SUITE_P(Table, LoginDecision,
    ::testing::Values(DecisionCase { false, false, false, false, false, LoginOpening::WipeDevice },
        DecisionCase { false, false, true, true, false, LoginOpening::WipeDevice },
        DecisionCase { false, false, false, false, true, LoginOpening::StoreUnreadable },
        DecisionCase { false, true, true, false, false, LoginOpening::SessionExpired },
        DecisionCase { false, true, false, true, false, LoginOpening::ShowForm },
        DecisionCase { true, true, true, true, false, LoginOpening::SessionExpired },
        DecisionCase { true, false, true, false, false, LoginOpening::SessionExpired },
        DecisionCase { true, true, false, true, false, LoginOpening::PinLock },
        DecisionCase { true, false, false, true, false, LoginOpening::PinLock },
        DecisionCase { true, true, false, false, false, LoginOpening::LoginRequired },
        DecisionCase { true, true, false, true, true, LoginOpening::PinLock },
        // A run completed (the start-up sync) but the first setup was left before "Proceed": no school.
        DecisionCase { true, true, false, true, false, LoginOpening::LoginRequired, false }));

// ---- what appears on opening, from the stored state

struct OpeningCase
{
    // What opening the page must show for one stored state: which alert and its title, whether the
    // PIN lock opens, whether everything is wiped, and the error text.
    const char *name;
    QMap<QString, QString> stored;
    bool refreshFailed;
    bool failReads;
    const char *alertName; // the alert that opens, or null
    const char *alertTitle;
    bool pinLock;
    bool wiped; // app state reset and database emptied
    bool usernameReadOnly;
    const char *errorText; // above the form, or null
};

class LoginOpeningPage : public MainRoadTest, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(LoginOpeningPage, ShowsWhatTheStoredStateCallsFor)
{
    const OpeningCase &c = GetParam();
    // Every case starts with school 12 present and current. A wipe therefore shows up as an empty
    // Client table and a client id of 0.
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (12, 'North')");
    QMap<QString, QString> stored = c.stored;
    stored.insert("ff_clientId", "12");
    stored.insert("ff_clientName", "North");
    restoreState(stored, c.failReads);
    // Set directly on the state before the page opens, because the page reads it when it makes its
    // opening decision.
    FFAppState::instance().tokenRefreshFailed = c.refreshFailed;

    openWindow("Login");
    auto *login = page<LoginWidget>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->openingDone(); }, 5000));
    flush();

    // A null alertName leaves box null. The click on the alert's Ok button further down is skipped
    // in that case.
    TesselDialog *box = c.alertName ? alert(c.alertName) : nullptr;
    if (c.alertName) {
        ASSERT_NE(box, nullptr) << c.alertName;
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowTitle(), c.alertTitle);
        EXPECT_TRUE(showsTitleInside(box, QString::fromLatin1(c.alertTitle)));
        // The table has only two alerts, so any name other than the session-expired one takes the
        // login-required text.
        const QString text = QString::fromLatin1(c.alertName) == "SessionExpiredAlert" ? LoginTexts::kSessionExpiredText
                                                                                       : LoginTexts::kLoginRequiredText;
        EXPECT_EQ(box->text(), text);
        auto *ok = box->findChild<QPushButton *>(QString::fromLatin1(c.alertName) + "Ok");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "Ok");
    }
    // Checks that the other alert did not open as well; with no alert expected, both must be
    // absent.
    EXPECT_EQ(alert("SessionExpiredAlert") != nullptr, QString(c.alertName) == "SessionExpiredAlert");
    EXPECT_EQ(alert("LoginRequiredAlert") != nullptr, QString(c.alertName) == "LoginRequiredAlert");
    if (c.pinLock) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return pinLock() != nullptr; }, 3000));
    } else {
        EXPECT_EQ(pinLock(), nullptr);
    }

    EXPECT_EQ(count("SELECT COUNT(*) FROM Client"), c.wiped ? 0 : 1);
    // When reads fail, the in-memory client id is not checked. Only the stored value is compared.
    if (!c.failReads) {
        EXPECT_EQ(FFAppState::instance().clientId(), c.wiped ? 0 : 12);
    }
    // What is stored is reset only by a wipe.
    runSync(FFAppState::instance().waitForWrites());
    // Stored as text, so a wipe leaves "0" rather than removing the entry.
    EXPECT_EQ(store->values.value("ff_clientId"), c.wiped ? "0" : "12");

    auto *user = login->findChild<QLineEdit *>("LoginUsername");
    EXPECT_EQ(user->isReadOnly(), c.usernameReadOnly);
    // The log-out icon is visible exactly when the username is stored and shown read-only.
    EXPECT_EQ(login->findChild<TesselIconButton *>("LoginLogOut")->isVisible(), c.usernameReadOnly);
    auto *error = login->findChild<QLabel *>("LoginError");
    EXPECT_EQ(error->isVisible(), c.errorText != nullptr);
    if (c.errorText) {
        EXPECT_EQ(error->text(), c.errorText);
        // Every line of it shows: the label is as high as its wrapped text.
        QCoreApplication::sendPostedEvents();
        // If the label were shorter than heightForWidth at its current width, the last wrapped
        // lines would be cut off.
        EXPECT_GE(error->height(), error->heightForWidth(error->width())) << error->width();
    }
    if (box) {
        QTest::mouseClick(box->findChild<QPushButton *>(QString::fromLatin1(c.alertName) + "Ok"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return alert(c.alertName) == nullptr; }, 2000));
        // Dismissing the alert does not navigate away.
        EXPECT_EQ(m_router->currentRouteName(), "Login"); // the form stays
    }
}

// Stored login details as JSON: username only, both fields, or password only.
const QString kUserOnly = QStringLiteral(R"({"Username":"frontdesk"})");
const QString kBoth = QStringLiteral(R"({"Username":"frontdesk","Password":"pw-42"})");
const QString kPasswordOnly = QStringLiteral(R"({"Password":"pw-42"})");
const QMap<QString, QString> kNothing {};

// "PasswordOnlyAndSyncedOpensThePinLock" opens the PIN lock yet leaves the username editable,
// because no username was stored. "UnreadableStoreKeepsEverything" shows the error text and wipes
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, LoginOpeningPage,
    ::testing::Values(
        OpeningCase { "NothingStoredWipes", kNothing, false, false, nullptr, nullptr, false, true, false, nullptr },
        OpeningCase { "UserOnlyShowsTheForm", { { "ff_LoginDetails", kUserOnly } }, false, false, nullptr, nullptr,
            false, false, true, nullptr },
        OpeningCase { "UserOnlyAfterFailedRefresh", { { "ff_LoginDetails", kUserOnly } }, true, false,
            "SessionExpiredAlert", "Session Expired ", false, false, true, nullptr },
        OpeningCase { "BothAfterFailedRefresh",
            { { "ff_LoginDetails", kBoth }, { "ff_initialUploadFinished", "true" } }, true, false,
            "SessionExpiredAlert", "Session Expired ", false, false, true, nullptr },
        OpeningCase { "BothAndSyncedOpensThePinLock",
            { { "ff_LoginDetails", kBoth }, { "ff_initialUploadFinished", "true" } }, false, false, nullptr, nullptr,
            true, false, true, nullptr },
        OpeningCase { "PasswordOnlyAndSyncedOpensThePinLock",
            { { "ff_LoginDetails", kPasswordOnly }, { "ff_initialUploadFinished", "true" } }, false, false, nullptr,
            nullptr, true, false, false, nullptr },
        OpeningCase { "BothNotSyncedAsksForLogin", { { "ff_LoginDetails", kBoth } }, false, false, "LoginRequiredAlert",
            "Login Required", false, false, true, nullptr },
        // The store could not be read: nothing is known to be absent, so nothing is wiped.
        OpeningCase { "UnreadableStoreKeepsEverything", { { "ff_LoginDetails", kBoth } }, false, true, nullptr, nullptr,
            false, false, false, "The stored sign-in details could not be read. Nothing has been deleted." }),
    [](const ::testing::TestParamInfo<OpeningCase> &i) { return std::string(i.param.name); });

// ---- a device found signed out with records not yet sent

class LoginWipeKeepsUnsent : public MainRoadTest
{
protected:
    // The first route's page holds the LoginWidget as a child, so it is looked up under the
    // current page.
    LoginWidget *loginPage() const { return m_router->currentPage()->findChild<LoginWidget *>(); }

    // The copies kept beside the database file.
    QStringList keptCopies() const
    {
        const QFileInfo db(m_path);
        // Matches files named "<database base name>-kept-*" next to the database file.
        return db.dir().entryList({ db.completeBaseName() + "-kept-*" }, QDir::Files);
    }

    void openAndDecide()
    {
        // Nothing stored leads to the WipeDevice decision, so opening runs the wipe.
        restoreState(kNothing);
        openWindow("_initialize"); // the first route's page, as at a start
        LoginWidget *login = loginPage();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return login->openingDone(); }, 5000));
        flush();
    }
};

TEST_F(LoginWipeKeepsUnsent, TheWholeFileIsKeptAsideBeforeTheDeviceIsEmptied)
{
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (12, 'North')");
    // 300 synced people, plus three unsent attendance rows and one note with SyncComplete 2. The
    // copy must hold all of them, not only the unsent rows.
    for (int id = 1; id <= 300; ++id)
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
             "SyncComplete) VALUES (?, 14, 1, 'P', 'Q', 1, 0, 0, 1)",
            { id });
    for (int id = 1; id <= 3; ++id)
        exec("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
             "VALUES (?, 7, '2026-12-16', 1, 0, 0)",
            { id });
    exec("INSERT INTO StudentNote (PersonId, ClientId, CreatedDate, Note, UserName, SyncComplete) "
         "VALUES (5, 12, '2026-12-15T10:00:00', 'Knee', 'amy', 2)");

    ASSERT_NO_FATAL_FAILURE(openAndDecide());

    const QStringList kept = keptCopies();
    ASSERT_EQ(kept.size(), 1);
    const QString copy = QFileInfo(m_path).dir().filePath(kept.first());
    // The copy must be readable by its owner only.
    EXPECT_TRUE(isOwnerOnly(copy));
    {
        std::unique_ptr<SqliteDatabase> old = SqliteDatabase::open(copy);
        EXPECT_EQ(old->scalar("SELECT COUNT(*) FROM Attendance WHERE SyncComplete = 0").toLongLong(), 3);
        EXPECT_EQ(old->scalar("SELECT COUNT(*) FROM StudentNote WHERE SyncComplete = 2").toLongLong(), 1);
        EXPECT_EQ(old->scalar("SELECT COUNT(*) FROM Person").toLongLong(), 300);
    }
    // The page says so, then the device is emptied as for any new start.
    auto *error = loginPage()->findChild<QLabel *>("LoginError");
    EXPECT_TRUE(error->isVisible());
    // The message names the copy by its file name only, without the directory.
    EXPECT_EQ(error->text(), "Records not yet sent were kept in a copy of this device's data: " + kept.first());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 0);
}

TEST_F(LoginWipeKeepsUnsent, NothingWaitingLeavesNoCopy)
{
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
         "SyncComplete) VALUES (1, 14, 1, 'P', 'Q', 1, 0, 0, 1)");
    ASSERT_NO_FATAL_FAILURE(openAndDecide());
    // With only synced rows there is nothing unsent, so no copy is made and no message is shown.
    // The device is still emptied.
    EXPECT_TRUE(keptCopies().isEmpty());
    EXPECT_FALSE(loginPage()->findChild<QLabel *>("LoginError")->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 0);
}

// ---- signing in against the stand-in

class LoginSubmit : public MainRoadTest
{
protected:
    // EXPECT instead of ASSERT because the function returns a value.
    LoginWidget *openFresh()
    {
        LoginWidget *login = openLogin();
        EXPECT_NE(login, nullptr) << "the page opened and made its decision";
        return login;
    }
    QLineEdit *field(LoginWidget *login, const char *name) { return login->findChild<QLineEdit *>(name); }
    void type(LoginWidget *login, const QString &user, const QString &password)
    {
        QTest::keyClicks(field(login, "LoginUsername"), user);
        QTest::keyClicks(field(login, "LoginPassword"), password);
    }
    int signIns() const { return int(server.requestsTo("POST", "/api/security").size()); }
};

// One scripted sign-in. A nullopt reply leaves the server's usual answer in place, and a null
// errorText means the sign-in reaches "Wait".
struct ResultCase
{
    const char *name;
    const char *password;
    std::optional<ScriptedReply> signInReply;
    std::optional<ScriptedReply> settingsReply;
    const char *errorText; // null: reaches "Wait"
    // Whether the username field ends up read-only with the log-out icon shown.
    bool credentialsStored;
};

class LoginResults : public LoginSubmit, public ::testing::WithParamInterface<ResultCase>
{
};

TEST_P(LoginResults, ShowsTheAnswerOrGoesToWait)
{
    const ResultCase &c = GetParam();
    if (c.signInReply)
        server.script("POST", "/api/security", *c.signInReply);
    if (c.settingsReply)
        server.script("GET", "/api/applicationsetting", *c.settingsReply);
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    type(login, kUser, c.password);
    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    // The snack bar appears at the moment of the click, before any reply arrives.
    EXPECT_EQ(currentSnackBarText(login), "Submitting login details...");

    if (!c.errorText) {
        ASSERT_NE(waitForPage<QWidget>("Wait"), nullptr);
        // "Wait" replaces the whole stack instead of being pushed above Login.
        EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Wait" });
        EXPECT_EQ(FFAppState::instance().token(), kToken);
        EXPECT_FALSE(FFAppState::instance().tokenRefreshFailed);
        return;
    }
    // The error is checked only after the sign-in has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->model()->signingIn(); }, 5000));
    flush();
    EXPECT_EQ(m_router->currentRouteName(), "Login");
    auto *error = login->findChild<QLabel *>("LoginError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), c.errorText);
    // The snack bar is cleared once the sign-in has failed.
    EXPECT_EQ(currentSnackBarText(login), "");
    // The fields keep what was typed.
    EXPECT_EQ(field(login, "LoginUsername")->text(), kUser);
    EXPECT_EQ(field(login, "LoginPassword")->text(), c.password);
    // Accepted credentials whose settings reload failed are stored: read-only name, log-out shown.
    EXPECT_EQ(field(login, "LoginUsername")->isReadOnly(), c.credentialsStored);
    EXPECT_EQ(login->findChild<TesselIconButton *>("LoginLogOut")->isVisible(), c.credentialsStored);
}

// "Refused401" sends a wrong password, and the page shows the text "PasswordChanged". A 500 on
// sign-in shows the incorrect-credentials message. A 403 on the settings reload after an accepted
// sign-in shows "You are not permitted." and still keeps the credentials.
INSTANTIATE_TEST_SUITE_P(Answers, LoginResults,
    ::testing::Values(ResultCase { "Accepted", "pw-42", std::nullopt, std::nullopt, nullptr, true },
        ResultCase { "Refused401", "wrong", std::nullopt, std::nullopt, "PasswordChanged", false },
        ResultCase { "ServerError", "pw-42", ScriptedReply::withStatus(500), std::nullopt,
            "Error: The username and/or password is incorrect.", false },
        ResultCase { "SettingsForbidden", "pw-42", std::nullopt, ScriptedReply::withStatus(403),
            "You are not permitted.", true }),
    [](const ::testing::TestParamInfo<ResultCase> &i) { return std::string(i.param.name); });

TEST_F(LoginSubmit, EmptyFieldsAreRequiredAndNothingIsSent)
{
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    // A single space counts as a username, so only the empty password is flagged. Return in the
    // password field starts the submit.
    QTest::keyClicks(field(login, "LoginUsername"), " ");
    QTest::keyClick(field(login, "LoginPassword"), Qt::Key_Return);
    flush();
    auto *userError = login->findChild<QLabel *>("LoginUsernameError");
    auto *passError = login->findChild<QLabel *>("LoginPasswordError");
    EXPECT_FALSE(userError->isVisible()); // a blank is text: not trimmed
    EXPECT_TRUE(passError->isVisible());
    EXPECT_EQ(passError->text(), "Field is required");
    // The button leaves its loading state, and no request is sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !login->findChild<FFButtonWidget *>("LoginButton")->loading(); }, 2000));
    EXPECT_EQ(signIns(), 0);
}

TEST_F(LoginSubmit, EnterWhileSigningInStartsNoSecondSignIn)
{
    // The 300 ms delay keeps the first request open while Return, Enter and a click all try to
    // submit again. Exactly one request may reach the server.
    server.script("POST", "/api/security", ScriptedReply::delayed(300));
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    type(login, kUser, kPassword);
    QTest::keyClick(field(login, "LoginPassword"), Qt::Key_Return);
    ASSERT_TRUE(login->model()->signingIn());
    QTest::keyClick(field(login, "LoginPassword"), Qt::Key_Return);
    QTest::keyClick(field(login, "LoginUsername"), Qt::Key_Enter);
    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    ASSERT_NE(waitForPage<QWidget>("Wait"), nullptr);
    EXPECT_EQ(signIns(), 1);
}

TEST_F(LoginSubmit, PageClosedDuringSignInNavigatesNowhere)
{
    server.script("POST", "/api/security", ScriptedReply::delayed(300));
    // The sign-in ends with the settings reload; with one setting served its last step is a write.
    server.setData("/api/applicationsetting",
        QJsonArray { QJsonObject { { "clientId", 10000 }, { "key", "DownloadSize" }, { "value", "12 MB" } } });
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    type(login, kUser, kPassword);
    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    // go() replaces the stack with SettingsMain while the sign-in is still in progress.
    m_router->go("SettingsMain");
    flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().token().isEmpty(); }, 5000));
    // Once that write has answered, the abandoned sign-in has run to its end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return count("SELECT COUNT(*) FROM AppSetting WHERE Key = 'DownloadSize' AND Value = '12 MB'") == 1; },
        5000));
    // After the database settles, the finished sign-in must not have navigated anywhere.
    settleDatabase();
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "SettingsMain" });
}

TEST_F(LoginSubmit, EyeShowsAndHidesThePassword)
{
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    QLineEdit *pw = field(login, "LoginPassword");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    auto *eye = login->findChild<QAction *>("LoginPasswordVisibility");
    ASSERT_NE(eye, nullptr);
    // The eye action toggles between Password and Normal echo modes each time it is triggered.
    eye->trigger();
    EXPECT_EQ(pw->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
}

TEST_F(LoginSubmit, PinAfterOpeningPutsHomeAboveTheSignInPage)
{
    QMap<QString, QString> v = signedIn();
    v.insert("ff_initialUploadFinished", "true");
    v.insert("ff_clientId", "12");
    restoreState(v);
    openWindow("_initialize");
    // The stored password, the finished upload and a chosen school lead to the PinLock decision.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinLock() != nullptr; }, 5000));
    QTest::keyClicks(pinLock(), kPin);
    ASSERT_NE(waitForPage<QWidget>("Home"), nullptr);
    // Home is pushed above the first route's page instead of replacing it.
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "_initialize", "Home" }));
}

TEST_F(LoginSubmit, BackGestureLeavesThePage)
{
    restoreState(signedIn(false));
    openWindow("Home");
    m_router->push("Login");
    flush();
    // The sign-in page does not consume the back gesture, and it stays current.
    EXPECT_FALSE(m_router->handleBack());
    EXPECT_EQ(m_router->currentRouteName(), "Login");
}

} // namespace

// The row of buttons is spread evenly across the fields' column: "Login" alone
// stands in its middle, and beside the log-out button both stay inside it.
TEST_F(MainRoadTest, TheButtonsAreSpreadEvenlyAcrossTheFieldColumn)
{
    // Runs once without a stored username and once with one. The window is closed at the end of
    // each pass so the next openLogin starts from scratch.
    for (const bool userStored : { false, true }) {
        auto *login = openLogin(userStored ? QMap<QString, QString> { { "ff_LoginDetails", kUserOnly } }
                                           : QMap<QString, QString> {});
        ASSERT_NE(login, nullptr);
        QCoreApplication::sendPostedEvents();
        auto *button = login->findChild<FFButtonWidget *>("LoginButton");
        auto *logOut = login->findChild<TesselIconButton *>("LoginLogOut");
        auto *field = login->findChild<QLineEdit *>("LoginPassword");
        // The password field's rectangle, in the page's coordinates, stands for the column the
        // buttons must stay within.
        const QRect column(field->mapTo(login, QPoint(0, 0)), field->size());
        const QRect b(button->mapTo(login, QPoint(0, 0)), button->size());
        EXPECT_GE(b.left(), column.left()) << userStored;
        EXPECT_LE(b.right(), column.right()) << userStored;
        if (!userStored) {
            EXPECT_FALSE(logOut->isVisible());
            // With "Login" alone, its centre must lie within 2 pixels of the column's centre.
            EXPECT_LE(qAbs(b.center().x() - column.center().x()), 2) << b.center().x() << " in " << column.center().x();
        } else {
            ASSERT_TRUE(logOut->isVisible());
            const QRect o(logOut->mapTo(login, QPoint(0, 0)), logOut->size());
            EXPECT_GE(o.left(), column.left());
            // The gap before the log-out icon, the gap between the two buttons and the gap after
            // "Login" must agree within 3 pixels. For example, a column 0..299 with log-out at
            // 40..87 and Login at 128..259 gives gaps of 40, 41 and 40.
            const int before = o.left() - column.left(), between = b.left() - o.right(),
                      after = column.right() - b.right();
            EXPECT_LE(qAbs(before - between), 3) << before << " " << between << " " << after;
            EXPECT_LE(qAbs(between - after), 3) << before << " " << between << " " << after;
        }
        closeWindow();
    }
}

namespace {
// Where the form's parts stand on the page.
QList<QRect> formPlaces(LoginWidget *login)
{
    // A name that is not found is skipped, so a missing widget shows up as a shorter list; the
    // test checks for five entries.
    QList<QRect> out;
    for (const char *name : { "LoginTitle", "LoginUsername", "LoginPassword", "LoginResetPassword", "LoginButton" })
        if (QWidget *w = login->findChild<QWidget *>(QString::fromLatin1(name)))
            out << QRect(w->mapTo(login, QPoint(0, 0)), w->size());
    return out;
}
}

// Nothing on the sign-in page moves when a message appears: the fields'
// "Field is required", or the error of a refused sign-in.
TEST_F(LoginSubmit, NothingMovesWhenAMessageShows)
{
    LoginWidget *login = openFresh();
    ASSERT_NE(login, nullptr);
    // Flushes pending layout requests so that geometry is measured after the layout has settled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<QRect> before = formPlaces(login);
    ASSERT_EQ(before.size(), 5);

    // Clicking with both fields empty shows both "Field is required" labels.
    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->findChild<QLabel *>("LoginPasswordError")->isVisible(); }, 2000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(login->findChild<QLabel *>("LoginUsernameError")->isVisible());
    EXPECT_EQ(formPlaces(login), before) << "after the fields' messages";

    // Typed after the first click, so the fields' messages and then the refusal's error are each
    // compared against the same starting positions.
    type(login, kUser, QStringLiteral("wrong"));
    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->findChild<QLabel *>("LoginError")->isVisible(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(login->findChild<QLabel *>("LoginError")->text(), "PasswordChanged");
    EXPECT_EQ(formPlaces(login), before) << "after the sign-in's error";
}

// The user name reads clearly on its field in both palettes, typed or stored
// (read-only on the line colour).
TEST_F(MainRoadTest, TheUserNameContrastsWithItsFieldInBothPalettes)
{
    // All four combinations of palette and username source. SystemDarkOverride applies only for
    // the current pass.
    for (const bool dark : { false, true })
        for (const bool userStored : { false, true }) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (userStored ? " stored" : " typed"));
            const SystemDarkOverride palette(dark);
            auto *login = openLogin(userStored ? QMap<QString, QString> { { "ff_LoginDetails", kUserOnly } }
                                               : QMap<QString, QString> {});
            ASSERT_NE(login, nullptr);
            auto *user = login->findChild<QLineEdit *>("LoginUsername");
            ASSERT_NE(user, nullptr);
            // In the typed case the text is set directly, since the field is editable.
            if (!userStored)
                user->setText(QStringLiteral("frontdesk"));
            QCoreApplication::sendPostedEvents();
            const QImage img = user->grab().toImage();
            // The fill beside the text, and the ink furthest from it.
            const QColor fill = img.pixelColor(img.width() - 6, img.height() / 2);
            const QRect ink(2, 2, img.width() / 2 - 2, img.height() - 4);
            // The threshold is 120 by inkContrast's measure against that fill colour.
            EXPECT_GE(inkContrast(img, ink, fill.rgb()), 120) << fill.name().toStdString();
            closeWindow();
        }
}
