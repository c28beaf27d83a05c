#include "api/login_token_refresh.h"

#include "api/api_logging.h"
#include "api/endpoints/sign_in_calls.h"
#include "api/records/api_records.h"
#include "api/skipped_element.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/error_reporting.h"
#include "db/sqlite_manager.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <QPromise>

namespace {
const QString kSuccess = QStringLiteral("Success");
const QString kFailed = QStringLiteral("Failed");
const QString kPasswordChanged = QStringLiteral("PasswordChanged");
const QString kNotPermitted = QStringLiteral("You are not permitted.");
constexpr qint64 kRefreshMarginSeconds = 300;

struct SettingRow
{
    qint64 clientId;
    QString key;
    QString value;
};
} // namespace

bool isHeaderToken(const QString &token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool isExpired(const QString &token, const QString &expires)
{
    if (token.isEmpty() || expires.isEmpty())
        return true;
    const QString text = expires.endsWith(QLatin1Char('Z')) ? expires : expires + QLatin1Char('Z');
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) {
        qCDebug(lcApi).noquote() << QStringLiteral("Error parsing date: ") + QStringLiteral("Invalid date format ")
                + text;
        return true;
    }
    return !(when.toUTC() > Clock::instance().nowUtc().addSecs(kRefreshMarginSeconds));
}

namespace {
const QString kNoAnswer = QStringLiteral("The server did not answer the sign-in check");
const QString kSettingsImport = QStringLiteral("importAppSettings");

// An outcome the server's answer (or a stop) decided.
TokenRefreshOutcome decided(const QString &result)
{
    return TokenRefreshOutcome { result, true, QString() };
}

TokenRefreshOutcome unanswered(const QString &why)
{
    return TokenRefreshOutcome { kFailed, false, why };
}

// A request of the check that got no answer: a server that did not answer,
// or one this device did not trust (then nothing was sent to it).
TokenRefreshOutcome unanswered(const ApiCallResponse &response)
{
    if (response.certificateRefused)
        return unanswered(QStringLiteral("The sign-in check was not sent: %1").arg(response.error.value_or(QString())));
    return unanswered(kNoAnswer);
}

// The answer's records into AppSetting.
QCoro::Task<TokenRefreshOutcome> storeAppSettings(const ApiCallResponse &response)
{
    FFAppState &state = FFAppState::instance();
    if (!response.jsonBody || !response.jsonBody->isArray())
        co_return decided(kFailed);

    QList<QVariantList> rows;
    const QJsonArray elements = response.jsonBody->toArray();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (state.shouldStopSync)
            co_return decided(QString());
        const QJsonValue element = elements.at(i);
        // One malformed setting is skipped and reported as every malformed
        // server element is (it comes back the same in every run); the rest still count.
        const auto skip = [&](const QString &why) {
            reportSkippedElement(kSettingsImport, i, elementId(element, { "clientId", "key" }), why);
        };
        if (!element.isObject()) {
            skip(QStringLiteral("not an object"));
            continue;
        }
        std::optional<ApiAppSettingStruct> record;
        try {
            record = ApiAppSettingStruct::maybeFromMap(element);
        } catch (const std::exception &e) {
            skip(QString::fromUtf8(e.what()));
            continue;
        }
        // A setting is its school, key and value: written with one of them
        // missing, it would blank (or misplace) the value stored under it.
        // The stored one stays.
        if (!record->clientId.has() || !record->key.has() || !record->value.has()) {
            skip(QStringLiteral("its school, key or value is missing"));
            continue;
        }
        rows.append({ record->clientId(), record->key(), record->value() });
    }
    if (state.shouldStopSync)
        co_return decided(QString());
    if (rows.isEmpty())
        co_return decided(kSuccess);
    try {
        // The job is built outside the co_await: GCC 12 mishandles a capturing
        // lambda temporary inside one (destroyed twice).
        auto job = [rows](SqliteDatabase &db) {
            for (const QVariantList &r : rows)
                db.execute("REPLACE INTO AppSetting (ClientId, Key, Value) VALUES (?, ?, ?)", r);
        };
        QFuture<void> written = SQLiteManager::instance().transaction(std::move(job));
        co_await written;
    } catch (...) {
        const ErrorReport report
            = reportFromCurrentException({ QStringLiteral("Sync") }, QStringLiteral("importAppSettings"));
        reportError(report);
        // This device's fault, not the server's: signing in again would mend nothing.
        co_return unanswered(QStringLiteral("The application settings could not be stored (%1)").arg(report.message));
    }
    co_return decided(kSuccess);
}

// The settings reload, with whether its request got any answer.
QCoro::Task<TokenRefreshOutcome> reloadAppSettings()
{
    FFAppState &state = FFAppState::instance();
    if (state.shouldStopSync)
        co_return decided(QString());
    const ApiCallResponse response = co_await ApiGetApplicationSettingsCall::call(state.token());
    if (response.statusCode == -1)
        co_return unanswered(response);
    if (!response.succeeded())
        co_return decided(response.statusCode == 403 ? kNotPermitted : kFailed);
    QCoro::Task<TokenRefreshOutcome> stored = storeAppSettings(response);
    co_return co_await stored;
}
} // namespace

QCoro::Task<QString> importAppSettings()
{
    QCoro::Task<TokenRefreshOutcome> reload = reloadAppSettings();
    co_return (co_await reload).result;
}

QCoro::Task<QString> loginTokenRefresh(QString username, QString password)
{
    QCoro::Task<TokenRefreshOutcome> outcome = loginTokenRefreshOutcome(std::move(username), std::move(password));
    co_return (co_await outcome).result;
}

namespace {
// A refresh under way, which callers with the same credentials join.
struct InFlightRefresh
{
    quint64 id;
    QString username;
    QString password;
    QFuture<TokenRefreshOutcome> outcome;
};

QList<InFlightRefresh> &inFlightRefreshes()
{
    thread_local QList<InFlightRefresh> refreshes;
    return refreshes;
}

QCoro::Task<TokenRefreshOutcome> refreshOnce(QString username, QString password);
} // namespace

QCoro::Task<TokenRefreshOutcome> loginTokenRefreshOutcome(QString username, QString password)
{
    // At start the start-up sync and the push hub both refresh: a second
    // sign-in would only replace the first one's token.
    for (const InFlightRefresh &r : inFlightRefreshes()) {
        if (r.username == username && r.password == password) {
            QFuture<TokenRefreshOutcome> joined = r.outcome;
            co_return co_await joined;
        }
    }
    thread_local quint64 lastId = 0;
    const quint64 id = ++lastId;
    QPromise<TokenRefreshOutcome> promise;
    promise.start();
    inFlightRefreshes().append({ id, username, password, promise.future() });
    const auto leave = [id] { inFlightRefreshes().removeIf([id](const InFlightRefresh &r) { return r.id == id; }); };
    TokenRefreshOutcome outcome;
    try {
        QCoro::Task<TokenRefreshOutcome> refreshing = refreshOnce(std::move(username), std::move(password));
        outcome = co_await refreshing;
    } catch (...) {
        leave();
        promise.setException(std::current_exception());
        promise.finish();
        throw;
    }
    leave();
    promise.addResult(outcome);
    promise.finish();
    co_return outcome;
}

namespace {
QCoro::Task<TokenRefreshOutcome> refreshOnce(QString username, QString password)
{
    FFAppState &state = FFAppState::instance();
    if (!isExpired(state.token(), state.expires())) {
        QCoro::Task<TokenRefreshOutcome> reloading = reloadAppSettings();
        const TokenRefreshOutcome reload = co_await reloading;
        // Compared after the reload, so the settings are current either way.
        if (reload.result == kSuccess && username == state.LoginDetails().username()
            && password == state.LoginDetails().password())
            co_return decided(kSuccess);
        if (!reload.answered && reload.why != kNoAnswer)
            co_return reload;
    }

    // Nobody has typed a user name and password: there is nothing to sign in
    // with, and no server is asked (a lenient one would sign in "" as a user).
    if (username.isEmpty() || password.isEmpty()) {
        qCDebug(lcApi).noquote() << QStringLiteral("No stored user name and password; no sign-in is tried.");
        co_return unanswered(QStringLiteral("No user name and password are stored"));
    }
    const ApiCallResponse signIn = co_await ApiSecurityCall::call(username, password);
    if (signIn.statusCode == 401)
        co_return decided(kPasswordChanged);
    if (signIn.statusCode == -1)
        co_return unanswered(signIn);
    if (!signIn.succeeded())
        co_return decided(kFailed);
    // Only an object with a token is a sign-in: any other 2xx answer (a proxy's
    // page, an empty body) stores nothing and sends no "Bearer null" after it.
    const QJsonValue token = signIn.jsonBody && signIn.jsonBody->isObject()
        ? signIn.jsonBody->toObject().value(QLatin1String("token"))
        : QJsonValue();
    if (!token.isString() || token.toString().isEmpty()) {
        qCWarning(lcApi).noquote() << QStringLiteral("The sign-in answer holds no token; nothing is stored.");
        co_return decided(kFailed);
    }
    // Every later request carries it after "Bearer ": one that is not a
    // single run of visible ASCII would fail them all, or add a header, and
    // one too long for a header line would have them all refused.
    if (!isHeaderToken(token.toString())) {
        qCWarning(lcApi).noquote() << (token.toString().size() > kMaxTokenLength
                ? QStringLiteral("The sign-in answer's token is longer than %1 characters; nothing is stored.")
                      .arg(kMaxTokenLength)
                : QStringLiteral(
                    "The sign-in answer's token holds characters no header can carry; nothing is stored."));
        co_return decided(kFailed);
    }
    QString newToken;
    QString newExpires;
    try {
        newToken = ApiSecurityCall::token(signIn.jsonBody).value_or(QStringLiteral("null"));
        newExpires = ApiSecurityCall::expires(signIn.jsonBody).value_or(QStringLiteral("null"));
    } catch (...) {
        co_return decided(kFailed);
    }

    state.updateLoginDetailsStruct([&](LoginDetailsStruct &d) {
        d.Username = username;
        d.Password = password;
    });
    state.update([&] {
        state.setToken(newToken);
        state.setExpires(newExpires);
        state.tokenRefreshFailed = false;
    });
    QCoro::Task<TokenRefreshOutcome> reload = reloadAppSettings();
    co_return co_await reload;
}
} // namespace
