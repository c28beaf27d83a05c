#pragma once

#include <QCoroTask>
#include <QString>

// Reloads the application settings and signs in again when the token is
// missing or near its expiry, when the reload fails, or when the given
// credentials differ from the stored ones. Answers "Success", "Failed",
// "PasswordChanged", "You are not permitted.", or the empty text when a
// stopped sync cut the settings reload short (not a success either).
QCoro::Task<QString> loginTokenRefresh(QString username, QString password);

// The same, telling also whether an answer of the server decided it. No
// stored user name and password (nothing is asked), a server that does not
// answer, or settings that cannot be stored on this device give "Failed"
// with `answered` false and `why` saying which: nothing refused the stored
// credentials, so a sync only waits for the next try and does not count it
// as a failed token refresh.
struct TokenRefreshOutcome
{
    QString result;
    bool answered = true;
    QString why; // a sentence, set when `answered` is false
};
QCoro::Task<TokenRefreshOutcome> loginTokenRefreshOutcome(QString username, QString password);

// True when a new sign-in is needed: no token, no expiry, an expiry that does
// not parse, or one 300 seconds away or less (an expiry without a zone is UTC).
bool isExpired(const QString &token, const QString &expires);
// The longest token taken. Sign-ins give a few hundred characters, a token
// with many claims a few thousand; at 8 KiB the header line that carries it
// no longer fits where common servers read one (nginx takes 8 KiB, IIS 16),
// so a longer one would be stored only to have every request refused.
inline constexpr qsizetype kMaxTokenLength = 8 * 1024;
// True when a token can follow "Bearer " in a header as one word: visible
// ASCII only (no blank, no control character), at most kMaxTokenLength long.
bool isHeaderToken(const QString &token);

// The settings reload with the current token: "Success", "Failed",
// "You are not permitted.", or the empty text when shouldStopSync is set.
QCoro::Task<QString> importAppSettings();
