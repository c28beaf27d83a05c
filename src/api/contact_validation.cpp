/*
 * Checks an email address and a mobile number against whole-text patterns and writes what is wrong
 * into the app state's error fields.
 */
#include "api/contact_validation.h"

#include "core/app_state.h"

#include <QRegularExpression>

namespace {

// In PCRE "$" also matches before a final line break; these patterns mean the
// very end of the text, so "$" becomes "\z".
QRegularExpression wholeText(QString pattern)
{
    pattern.replace(QLatin1Char('$'), QLatin1String("\\z"));
    return QRegularExpression(pattern);
}

const QRegularExpression &emailPattern()
{
    // Compiled once, on the first call.
    static const QRegularExpression re
        = wholeText(QStringLiteral(R"(^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)"));
    return re;
}

const QRegularExpression &mobilePattern()
{
    // Example: "07123-456789" is the prefix "0" and then "7123-456789", which matches \d{4}-\d{6}.
    static const QRegularExpression re = wholeText(QStringLiteral(
        R"(^(?:\+44|0)(?:\d{10}$|\d{9}$|\d{3}-\d{4}-\d{4}$|\d{4}-\d{3}-\d{4}$|\d{5}-\d{5}$|\d{4}-\d{6}$|\d{6}-\d{4}$|\d{7}-\d{3}$|\d{3}-\d{7}$)$)"));
    return re;
}

} // namespace

bool isValidEmail(const QString &email)
{
    return emailPattern().match(email).hasMatch();
}

bool isValidMobile(const QString &mobile)
{
    return mobilePattern().match(mobile).hasMatch();
}

QCoro::Task<void> validateEmailOrMobile(QString email, QString mobile)
{
    FFAppState &state = FFAppState::instance();
    // Both fields empty puts the same message in each field, and nothing else is checked.
    if (email.isEmpty() && mobile.isEmpty()) {
        const QString required = QStringLiteral("Either email or mobile number is required");
        state.emailError = required;
        state.mobileError = required;
        co_return;
    }
    // Errors are only ever set here, so a valid field keeps any error it already had.
    if (!email.isEmpty() && !isValidEmail(email))
        state.emailError = QStringLiteral("Invalid email");
    if (!mobile.isEmpty() && !isValidMobile(mobile))
        state.mobileError = QStringLiteral("Invalid mobile number");
    co_return;
}
