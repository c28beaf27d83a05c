#include "api/login_token_refresh.h"
#include "api_db_fixture.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/environment_values.h"
#include "core/error_reporting.h"
#include "support/self_signed_tls_server.h"

#include <QJsonArray>
#include <QTimeZone>

namespace {
// Forces a UTC time spec after parsing, so "2031-05-04T09:00:00" names the same instant on any
// machine, whatever the local zone.
QDateTime utc(const char *text)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}
} // namespace

// One row of the expiry table: the clock's reading, the stored token and expiry text, and whether
// isExpired must report them as expired.
struct ExpiryCase
{
    const char *name;
    const char *now;
    QString token;
    QString expires;
    bool expired;
};

// gtest prints the parameter through this, so a failing row shows its name instead of a byte dump.
void PrintTo(const ExpiryCase &c, std::ostream *os)
{
    *os << c.name;
}

class TokenExpiry : public ::testing::TestWithParam<ExpiryCase>
{
};

TEST_P(TokenExpiry, ThreeHundredSecondRule)
{
    // isExpired reads time through Clock, so installing the fixed clock makes "now" exact. Setting
    // the instance back to null afterwards keeps later tests off this clock.
    FixedClock clock(utc(GetParam().now));
    Clock::setInstance(&clock);
    EXPECT_EQ(isExpired(GetParam().token, GetParam().expires), GetParam().expired);
    Clock::setInstance(nullptr);
}

// The boundary sits at 300 seconds: 09:54:59 is 301 s before 10:00 and still good, while 09:55:00
// is exactly 300 s and already expired. A trailing upper-case Z and a fractional part parse the
// same way. A lower-case z is expired even an hour ahead, and so are an empty token, an empty
// expiry, the text "null" and a time already past.
INSTANTIATE_TEST_SUITE_P(Table, TokenExpiry,
    ::testing::Values(ExpiryCase { "Ahead301", "2031-05-04T09:54:59", "t", "2031-05-04T10:00:00", false },
        ExpiryCase { "Ahead300", "2031-05-04T09:55:00", "t", "2031-05-04T10:00:00", true },
        ExpiryCase { "WithZ", "2031-05-04T09:54:59", "t", "2031-05-04T10:00:00Z", false },
        ExpiryCase { "WithZAt300", "2031-05-04T09:55:00", "t", "2031-05-04T10:00:00Z", true },
        ExpiryCase { "LowerCaseZ", "2031-05-04T09:00:00", "t", "2031-05-04T10:00:00z", true },
        ExpiryCase { "Fraction", "2031-05-04T09:54:59", "t", "2031-05-04T10:00:00.123", false },
        ExpiryCase { "NoToken", "2031-05-04T09:00:00", "", "2031-05-04T10:00:00", true },
        ExpiryCase { "NoExpiry", "2031-05-04T09:00:00", "t", "", true },
        ExpiryCase { "NullText", "2031-05-04T09:00:00", "t", "null", true },
        ExpiryCase { "Past", "2031-05-04T11:00:00", "t", "2031-05-04T10:00:00", true }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the whole operation against the stand-in

class SignIn : public ApiDbTest
{
protected:
    // tokenRefreshFailed starts out true, so the tests can see a successful sign-in clear it and a
    // failed one leave it alone. shouldStopSync starts out false, so the refresh runs through to
    // the settings reload.
    void SetUp() override
    {
        ApiDbTest::SetUp();
        server.setCheckAuth(true);
        // The server's account hands out T-new, not the stored T-old, so any request still
        // carrying T-old is refused unless a test replaces the account.
        server.setAccount("amy", "pw", "T-new", "2031-05-04T12:00:00");
        server.setData("/api/applicationsetting",
            QJsonArray { QJsonObject { { "clientId", 5 }, { "key", "CompanyLogo" }, { "value", "logo.png" } },
                QJsonObject { { "clientId", 10000 }, { "key", "DownloadSize" }, { "value", "1000" } } });
        // At 09:00, the stored expiry of 10:00 is 3600 s ahead, well outside the 300 s margin.
        clock.set(utc("2031-05-04T09:00:00"));
        Clock::setInstance(&clock);
        FFAppState &s = FFAppState::instance();
        s.shouldStopSync = false;
        s.tokenRefreshFailed = true;
        store("T-old", "2031-05-04T10:00:00", "amy", "pw");
    }
    void TearDown() override
    {
        // Both are process-wide, so a test that stopped the sync or kept the clock would otherwise
        // leak into the tests after it.
        Clock::setInstance(nullptr);
        FFAppState::instance().shouldStopSync = false;
        ApiDbTest::TearDown();
    }

    // Writes the stored state the refresh compares against: token, expiry text, and the user name
    // and password inside the login details.
    void store(const QString &token, const QString &expires, const QString &user, const QString &password)
    {
        FFAppState &s = FFAppState::instance();
        s.setToken(token);
        s.setExpires(expires);
        s.updateLoginDetailsStruct([&](LoginDetailsStruct &d) {
            d.Username = user;
            d.Password = password;
        });
    }

    // Example entry: "GET /api/applicationsetting", in the order the server received the requests.
    QStringList calls() const
    {
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            out << QString::fromLatin1(r.method + ' ' + r.path);
        return out;
    }

    // Starts out invalid; SetUp sets the time before any test reads it.
    FixedClock clock { QDateTime() };
    const QString kSettings = "GET /api/applicationsetting";
    const QString kSecurity = "POST /api/security";
};

TEST_F(SignIn, ValidTokenAndSameCredentialsOnlyReloadsSettings)
{
    // The server now accepts T-old, so nothing forces a sign-in. The reload is the only request,
    // and it is sent with the stored token.
    server.setAccount("amy", "pw", "T-old", "2031-05-04T12:00:00");
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    EXPECT_EQ(calls(), QStringList { kSettings });
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer T-old");
    // Both settings from SetUp land in AppSetting, ordered by ClientId (5, then 10000).
    const auto r = rows("SELECT ClientId, Key, Value FROM AppSetting ORDER BY ClientId");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].textValue("Value"), "logo.png");
    EXPECT_EQ(r[1].intValue("ClientId"), 10000);
    EXPECT_EQ(FFAppState::instance().token(), "T-old");
}

TEST_F(SignIn, TokenWithin300SecondsSignsInAgain)
{
    // Exactly 300 s before the expiry, the token counts as expired (see Ahead300). The sign-in
    // therefore comes first, and the reload then uses the token it returned.
    clock.set(utc("2031-05-04T09:55:00"));
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    EXPECT_EQ(calls(), (QStringList { kSecurity, kSettings }));
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer T-new");
    FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.token(), "T-new");
    EXPECT_EQ(s.expires(), "2031-05-04T12:00:00");
    EXPECT_FALSE(s.tokenRefreshFailed);
}

TEST_F(SignIn, TheLongestTokenTakenIsStoredAndSent)
{
    // The longest token accepted; TokenOneOverTheLongest below shows that one more character is
    // refused.
    const QString longest(kMaxTokenLength, QLatin1Char('t'));
    server.setAccount("amy", "pw", longest, "2031-05-04T12:00:00");
    // 11:00 is past the stored 10:00 expiry, so a sign-in is due.
    clock.set(utc("2031-05-04T11:00:00"));
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    EXPECT_EQ(calls(), (QStringList { kSecurity, kSettings }));
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer " + longest.toLatin1());
    EXPECT_EQ(FFAppState::instance().token(), longest);
}

// A server whose certificate this device does not trust is refused before a
// byte of the check reaches it, and the outcome says so rather than that it
// did not answer: whether the stored token is still good (the settings
// reload is the first request) or a sign-in is due.
class SignInAtAnUntrustedServer : public SignIn, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SignInAtAnUntrustedServer, SaysTheCertificateWasRefusedAndSendsNothing)
{
    // true: the first request would be the sign-in. false: the first request would be the settings
    // reload with the stored token. Both must be refused at the certificate.
    if (GetParam())
        clock.set(utc("2031-05-04T11:00:00")); // the stored token has expired
    SelfSignedTlsServer untrusted;
    ASSERT_TRUE(untrusted.listen());
    FFDevEnvironmentValues::instance().ApiRoot = untrusted.root();

    const TokenRefreshOutcome outcome = runSync(loginTokenRefreshOutcome("amy", "pw"));

    EXPECT_EQ(outcome.result, "Failed");
    EXPECT_FALSE(outcome.answered);
    EXPECT_EQ(outcome.why,
        "The sign-in check was not sent: The server's certificate was refused: "
        "The certificate is self-signed, and untrusted");
    // The single connection is the refused handshake itself; no retry opens a second one.
    EXPECT_EQ(untrusted.connections(), 1) << "a refused server is not asked again";
    EXPECT_EQ(untrusted.bytesReceived(), 0);
    // A refused certificate leaves the stored token as it was.
    EXPECT_EQ(FFAppState::instance().token(), "T-old");
    EXPECT_TRUE(server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, SignInAtAnUntrustedServer, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "SignInDue" : "TokenStillGood"); });

TEST_F(SignIn, TokenTheServerRefusesSignsInAgain)
{
    // The stand-in knows only T-new, so the reload with T-old answers 401.
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    // Order: the reload with T-old, its 401, a sign-in, and the reload again with T-new.
    EXPECT_EQ(calls(), (QStringList { kSettings, kSecurity, kSettings }));
}

TEST_F(SignIn, OtherCredentialsSignInAndAreStored)
{
    // Credentials other than the stored ones still start with the reload, then sign in. After
    // success, the new user name and password replace the stored ones.
    server.setAccount("bob", "pw2", "T-old", "2031-05-04T12:00:00");
    EXPECT_EQ(runSync(loginTokenRefresh("bob", "pw2")), "Success");
    EXPECT_EQ(calls(), (QStringList { kSettings, kSecurity, kSettings }));
    EXPECT_EQ(FFAppState::instance().LoginDetails().username(), "bob");
    EXPECT_EQ(FFAppState::instance().LoginDetails().password(), "pw2");
}

TEST_F(SignIn, ChangedPasswordChangesNothing)
{
    clock.set(utc("2031-05-04T11:00:00"));
    // A sign-in refused for its password gives "PasswordChanged" and leaves the token, expiry and
    // password as stored, with the failure flag still set.
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "old-pw")), "PasswordChanged");
    FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.token(), "T-old");
    EXPECT_EQ(s.expires(), "2031-05-04T10:00:00");
    EXPECT_EQ(s.LoginDetails().password(), "pw");
    EXPECT_TRUE(s.tokenRefreshFailed);
}

// A scripted answer to the sign-in that must count as a failure.
struct FailCase
{
    const char *name;
    ScriptedReply reply;
};

void PrintTo(const FailCase &c, std::ostream *os)
{
    *os << c.name;
}

class SignInFailure : public SignIn, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(SignInFailure, IsFailedWithNothingStored)
{
    clock.set(utc("2031-05-04T11:00:00"));
    // The sign-in uses "other-pw", so a failure that still stored the credentials would show up as
    // a changed password.
    server.script("POST", "/api/security", GetParam().reply);
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "other-pw")), "Failed");
    FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.token(), "T-old");
    EXPECT_EQ(s.expires(), "2031-05-04T10:00:00");
    EXPECT_EQ(s.LoginDetails().password(), "pw");
    EXPECT_TRUE(s.tokenRefreshFailed);
    // No request follows with whatever the answer held in place of a token.
    EXPECT_EQ(calls(), QStringList { kSecurity });
}

// A sign-in answer with `token`.
ScriptedReply withToken(const QByteArray &token)
{
    // The token is pasted into the JSON text as it is, so callers pass only bytes that need no
    // escaping, such as runs of 't'.
    return ScriptedReply::withBody(R"({"token":")" + token + R"(","expires":"2031-05-04T12:00:00"})");
}

// A 2xx answer is a sign-in only when it is a JSON object with a token.
INSTANTIATE_TEST_SUITE_P(Table, SignInFailure,
    ::testing::Values(FailCase { "ServerError", ScriptedReply::withStatus(500) },
        FailCase { "Forbidden", ScriptedReply::withStatus(403) }, FailCase { "Dropped", ScriptedReply::dropped() },
        FailCase { "NotJson", ScriptedReply::withBody("<html><body>Welcome to the hotel network</body></html>") },
        FailCase { "EmptyBody", ScriptedReply::withBody("") }, FailCase { "JsonArray", ScriptedReply::withBody("[]") },
        FailCase { "ObjectWithoutToken", ScriptedReply::withBody(R"({"expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenNotText", ScriptedReply::withBody(R"({"token":17,"expires":"2031-05-04T12:00:00"})") },
        FailCase { "EmptyToken", ScriptedReply::withBody(R"({"token":"","expires":"2031-05-04T12:00:00"})") },
        // A token travels as a header: one that no header can carry would fail every request after it.
        FailCase { "TokenWithCrLf",
            ScriptedReply::withBody(R"({"token":"T-new\r\nX-Extra: 1","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenWithLf", ScriptedReply::withBody(R"({"token":"T-new\n","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenWithNul",
            ScriptedReply::withBody(R"({"token":"T-\u0000new","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenWithTab", ScriptedReply::withBody(R"({"token":"T-\tnew","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenWithDelete",
            ScriptedReply::withBody(R"({"token":"T-\u007fnew","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenWithASpace",
            ScriptedReply::withBody(R"({"token":"T- new","expires":"2031-05-04T12:00:00"})") },
        FailCase { "TokenBeyondAscii",
            ScriptedReply::withBody(R"({"token":"T-n\u00e9w","expires":"2031-05-04T12:00:00"})") },
        // Sent on every request, one too long for a header line would have them all refused.
        FailCase { "TokenOf64KiB", withToken(QByteArray(64 * 1024, 't')) },
        FailCase { "TokenOneOverTheLongest", withToken(QByteArray(kMaxTokenLength + 1, 't')) }),
    [](const auto &info) { return std::string(info.param.name); });

// Nothing typed, nothing asked: a device with no stored user name or
// password sends no sign-in, whoever calls (the sync, the push hub, the root
// view), and its sync is postponed rather than refused.
struct EmptyCredentials
{
    const char *name;
    const char *user;
    const char *password;
};
void PrintTo(const EmptyCredentials &c, std::ostream *os)
{
    *os << c.name;
}

class SignInWithout : public SignIn, public ::testing::WithParamInterface<EmptyCredentials>
{
};

// The clock is past the expiry and nothing is stored. The server's account for empty credentials
// would hand out T-lenient, so any sign-in sent would succeed and store it, and the empty token
// proves none was sent.
TEST_P(SignInWithout, SendsNoSignIn)
{
    clock.set(utc("2031-05-04T11:00:00"));
    store("", "", GetParam().user, GetParam().password);
    server.setAccount("", "", "T-lenient", "2031-05-04T12:00:00");
    const TokenRefreshOutcome outcome
        = runSync(loginTokenRefreshOutcome(QString::fromUtf8(GetParam().user), QString::fromUtf8(GetParam().password)));
    EXPECT_EQ(outcome.result, "Failed");
    // answered is false because no request went out at all, not because a server failed to reply.
    EXPECT_FALSE(outcome.answered);
    EXPECT_TRUE(server.requestsTo("POST", "/api/security").isEmpty());
    EXPECT_EQ(FFAppState::instance().token(), "");
}

// Only one missing half is enough to send nothing.
INSTANTIATE_TEST_SUITE_P(Table, SignInWithout,
    ::testing::Values(EmptyCredentials { "NoUserNoPassword", "", "" },
        EmptyCredentials { "NoPassword", "amy", "" }, EmptyCredentials { "NoUser", "", "pw" }),
    [](const auto &info) { return std::string(info.param.name); });

// The reply scripted for the reload after a successful sign-in, and the result string the refresh
// must return for it.
struct ReloadCase
{
    const char *name;
    ScriptedReply reply;
    const char *result;
};

void PrintTo(const ReloadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReloadAfterSignIn : public SignIn, public ::testing::WithParamInterface<ReloadCase>
{
};

TEST_P(ReloadAfterSignIn, ResultOfTheReloadWithTheNewTokenKept)
{
    // The sign-in happens because the token has expired; only the reload that follows it is
    // scripted.
    clock.set(utc("2031-05-04T11:00:00"));
    server.script("GET", "/api/applicationsetting", GetParam().reply);
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), GetParam().result);
    FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.token(), "T-new");
    EXPECT_FALSE(s.tokenRefreshFailed);
    // No reply here stores a setting, and "[]" succeeds with no rows, so the table stays empty in
    // every case.
    EXPECT_TRUE(rows("SELECT * FROM AppSetting").isEmpty());
}

// A 403 on the reload maps to its own message. Any other failure, including a body that is not an
// array, gives "Failed".
INSTANTIATE_TEST_SUITE_P(Table, ReloadAfterSignIn,
    ::testing::Values(ReloadCase { "Forbidden", ScriptedReply::withStatus(403), "You are not permitted." },
        ReloadCase { "ServerError", ScriptedReply::withStatus(500), "Failed" },
        ReloadCase { "NotAnArray", ScriptedReply::withBody("{\"a\":1}"), "Failed" },
        ReloadCase { "Malformed", ScriptedReply::withBody("[{\"key\":"), "Failed" },
        ReloadCase { "Empty", ScriptedReply::withBody("[]"), "Success" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SignIn, StoppedSyncGivesNoResultAfterSignIn)
{
    // Stopping the sync after the sign-in keeps the new token, skips the reload, and returns an
    // empty string rather than a result.
    FFAppState::instance().shouldStopSync = true;
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), QString());
    EXPECT_EQ(calls(), QStringList { kSecurity });
    EXPECT_EQ(FFAppState::instance().token(), "T-new");
    EXPECT_TRUE(rows("SELECT * FROM AppSetting").isEmpty());
}

TEST_F(SignIn, RepeatedPairKeepsTheLastValue)
{
    server.setAccount("amy", "pw", "T-old", "2031-05-04T12:00:00");
    // Two elements share client 5 and key AppVersion, and a bare 7 is not an object. This leaves
    // one row holding "2", the value that came last.
    server.setData("/api/applicationsetting",
        QJsonArray { QJsonObject { { "clientId", 5 }, { "key", "AppVersion" }, { "value", "1" } },
            QJsonObject { { "clientId", 5 }, { "key", "AppVersion" }, { "value", "2" } }, QJsonValue(7) });
    // Calls the import directly, without a sign-in, against the reload endpoint.
    EXPECT_EQ(runSync(importAppSettings()), "Success");
    const auto r = rows("SELECT ClientId, Key, Value FROM AppSetting ORDER BY ClientId");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].textValue("Value"), "2");
}

// A malformed setting is skipped and reported as every malformed server
// element is: its kind, its element number and its id keys' values. The
// settings before and after it are stored.
struct MalformedSetting
{
    const char *name;
    QJsonValue element; // the answer's element 1
    const char *id;
    const char *why; // how the reason begins
};

void PrintTo(const MalformedSetting &c, std::ostream *os)
{
    *os << c.name;
}

class SettingElement : public SignIn, public ::testing::WithParamInterface<MalformedSetting>
{
};

TEST_P(SettingElement, MalformedIsSkippedAndReportedWithItsNumber)
{
    // The malformed element sits at index 1, between clients 4 and 6, so the neighbours on both
    // sides prove the import carried on past it.
    const MalformedSetting &c = GetParam();
    server.setAccount("amy", "pw", "T-old", "2031-05-04T12:00:00");
    server.setData("/api/applicationsetting",
        QJsonArray { QJsonObject { { "clientId", 4 }, { "key", "A" }, { "value", "1" } }, c.element,
            QJsonObject { { "clientId", 6 }, { "key", "B" }, { "value", "2" } } });
    QList<ErrorReport> reports;
    // Reports are collected for this one run only; the sink is emptied straight after, before any
    // assertion can end the test.
    setErrorSink([&reports](const ErrorReport &r) { reports << r; });
    EXPECT_EQ(runSync(importAppSettings()), "Success");
    setErrorSink({});
    const auto r = rows("SELECT ClientId, Key FROM AppSetting ORDER BY ClientId");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].intValue("ClientId"), 4);
    EXPECT_EQ(r[1].intValue("ClientId"), 6);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].tags, QStringList { "Sync" });
    EXPECT_EQ(reports[0].customData.value("import").toString(), "importAppSettings");
    EXPECT_EQ(reports[0].customData.value("element").toInteger(), 1);
    EXPECT_EQ(reports[0].customData.value("id").toString(), QString::fromLatin1(c.id));
    // For an empty id the message shows "no id". An empty why leaves only the prefix to match, so
    // "importAppSettings: element 1 (clientId 5, key A) skipped: " is all that the type-mismatch
    // rows check.
    const QString begins = QStringLiteral("importAppSettings: element 1 (%1) skipped: %2")
                               .arg(*c.id ? QString::fromLatin1(c.id) : QStringLiteral("no id"), c.why);
    EXPECT_TRUE(reports[0].message.startsWith(begins)) << reports[0].message.toStdString();
}

// Wrong types give only the id with no fixed reason. A non-object has no id. A missing key or
// value gives the id keys that are still present.
INSTANTIATE_TEST_SUITE_P(Shapes, SettingElement,
    ::testing::Values(
        MalformedSetting { "SchoolAsText", QJsonObject { { "clientId", "5" }, { "key", "A" }, { "value", "1" } },
            "clientId 5, key A", "" },
        MalformedSetting { "KeyAsNumber", QJsonObject { { "clientId", 5 }, { "key", 7 }, { "value", "1" } },
            "clientId 5, key 7", "" },
        MalformedSetting { "ValueAsObject",
            QJsonObject { { "clientId", 5 }, { "key", "A" }, { "value", QJsonObject { { "v", 1 } } } },
            "clientId 5, key A", "" },
        MalformedSetting { "NotAnObject", QJsonValue(7), "", "not an object" },
        MalformedSetting { "WithoutItsKey", QJsonObject { { "clientId", 5 }, { "value", "1" } }, "clientId 5",
            "its school, key or value is missing" },
        MalformedSetting { "WithoutItsValue", QJsonObject { { "clientId", 5 }, { "key", "A" } }, "clientId 5, key A",
            "its school, key or value is missing" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SignIn, AnswerWithoutExpiryStoresTheTextNull)
{
    clock.set(utc("2031-05-04T11:00:00"));
    // The sign-in answer has a token but no expiry.
    server.script("POST", "/api/security", ScriptedReply::withBody(R"({"token":"T-new"})"));
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.token(), "T-new");
    // The stored expiry is the literal text "null", which NullText shows is always expired, so the
    // token is used for this run only.
    EXPECT_EQ(s.expires(), "null");
    EXPECT_TRUE(isExpired(s.token(), s.expires())) << "the next check signs in again";
}

namespace {
// A Qt message handler is a plain function pointer that cannot capture state, so the messages are
// collected in a namespace-level list.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}
} // namespace

TEST_F(SignIn, NothingPrintedHoldsThePasswordOrAToken)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    clock.set(utc("2031-05-04T11:00:00"));
    // "not a date" makes the stored expiry unusable, which forces both runs to sign in.
    store("T-old", "not a date", "amy", "pw");
    server.setAccount("amy", "s3cret-pw", "T-new-secret", "2031-05-04T12:00:00");
    // The first run fails on its password. The second signs in, then fails on a 500 reload, so the
    // log passes through both the refusal path and the failure after a token was taken.
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "wrong-pw")), "PasswordChanged");
    server.script("GET", "/api/applicationsetting", ScriptedReply::withStatus(500));
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "s3cret-pw")), "Failed");
    qInstallMessageHandler(previous);
    for (const QString &m : std::as_const(g_messages))
        for (const char *secret : { "s3cret-pw", "wrong-pw", "T-new-secret", "T-old", "Bearer" })
            EXPECT_FALSE(m.contains(QLatin1String(secret))) << m.toStdString();
}

// ---- refreshes at the same time (the start-up sync and the push hub at start)

struct ConcurrentCase
{
    const char *name;
    std::optional<ScriptedReply> signIn; // none: accepted
    const char *result;
    // Whether the server answered at all; false only when the connection is dropped.
    bool answered;
};

void PrintTo(const ConcurrentCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConcurrentRefresh : public SignIn, public ::testing::WithParamInterface<ConcurrentCase>
{
};

TEST_P(ConcurrentRefresh, ShareOneSignInAndItsOutcome)
{
    const ConcurrentCase &c = GetParam();
    clock.set(utc("2031-05-04T09:55:00")); // the token needs renewing
    if (c.signIn)
        server.script("POST", "/api/security", *c.signIn);
    // Both start before either has an answer: the sync's check and the hub's token source.
    QCoro::Task<TokenRefreshOutcome> sync = loginTokenRefreshOutcome("amy", "pw");
    QCoro::Task<QString> hub = loginTokenRefresh("amy", "pw");
    // The tasks are run one after the other, yet both began before either had an answer.
    const TokenRefreshOutcome first = runSync(std::move(sync));
    const QString second = runSync(std::move(hub));

    // The two callers share one sign-in POST and both get its result, and at most one reload
    // follows.
    EXPECT_EQ(server.requestsTo("POST", "/api/security").size(), 1);
    EXPECT_EQ(first.result, c.result);
    EXPECT_EQ(first.answered, c.answered);
    EXPECT_EQ(second, c.result);
    EXPECT_LE(server.requestsTo("GET", "/api/applicationsetting").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ConcurrentRefresh,
    ::testing::Values(ConcurrentCase { "Accepted", std::nullopt, "Success", true },
        ConcurrentCase { "Refused", ScriptedReply::withStatus(401), "PasswordChanged", true },
        ConcurrentCase { "ServerError", ScriptedReply::withStatus(500), "Failed", true },
        ConcurrentCase { "NoAnswer", ScriptedReply::dropped(), "Failed", false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SignIn, ConcurrentRefreshesWithOtherCredentialsEachSignIn)
{
    clock.set(utc("2031-05-04T09:55:00"));
    QCoro::Task<QString> stored = loginTokenRefresh("amy", "pw");
    // Different passwords are not merged into one sign-in. Each gets its own POST and its own
    // outcome.
    QCoro::Task<QString> typed = loginTokenRefresh("amy", "typo");
    EXPECT_EQ(runSync(std::move(stored)), "Success");
    EXPECT_EQ(runSync(std::move(typed)), "PasswordChanged");
    EXPECT_EQ(server.requestsTo("POST", "/api/security").size(), 2);
}

TEST_F(SignIn, ARefreshAfterTheSharedOneEndedAsksAgain)
{
    clock.set(utc("2031-05-04T09:55:00"));
    // The token given ends at 09:56, only 60 s after the clock, so it is expired as soon as it
    // arrives. The second refresh therefore signs in again instead of reusing the first, which has
    // finished.
    server.setAccount("amy", "pw", "T-new", "2031-05-04T09:56:00"); // still near its end once given
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    EXPECT_EQ(runSync(loginTokenRefresh("amy", "pw")), "Success");
    EXPECT_EQ(server.requestsTo("POST", "/api/security").size(), 2);
}
