/*
 * Sends the database diagnostics upload. It reads the client id, the login user name and the token
 * from the app state. It refuses a support code or user name holding CR, LF or NUL, then awaits
 * the backup file and posts it with those values. Only status 200 maps to the success text; every
 * other outcome is logged with its status and maps to the failure text.
 */
#include "ui/pages/tools/send_database_diagnostics.h"

#include "api/endpoints/multipart_calls.h"
#include "core/app_state.h"
#include "db/database_actions.h"
#include "ui/ui_logging.h"

#include <QDebug>

namespace {
// A header value may not start a new header line.
bool holdsLineBreak(const QString &text)
{
    // NUL is checked with CR and LF. Any one of the three anywhere in the text makes it unusable
    // in a header.
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}
}

QCoro::Task<QString> sendDatabaseDiagnostics(QString supportCode)
{
    FFAppState &state = FFAppState::instance();
    const qint64 schoolId = state.clientId();
    const QString userName = state.LoginDetails().username();
    const QString token = state.token();
    // Refused before the copy is made: the call layer would not send it either.
    if (holdsLineBreak(supportCode) || holdsLineBreak(userName)) {
        qCDebug(lcUi).noquote() << QStringLiteral("Failed: -1");
        co_return DiagnosticsTexts::kFailed;
    }

    QCoro::Task<FFUploadedFile> copying = getDatabaseBackupFile();
    FFUploadedFile backup = co_await copying;
    QCoro::Task<ApiCallResponse> sending = ApiPostDiagnosticsCall::call(supportCode, schoolId, backup, token, userName);
    const ApiCallResponse response = co_await sending;
    // Only exactly 200 counts as sent. Other 2xx codes take the failure branch below and log their
    // number.
    if (response.statusCode == 200) {
        qCDebug(lcUi).noquote() << DiagnosticsTexts::kSent;
        co_return DiagnosticsTexts::kSuccess;
    }
    qCDebug(lcUi).noquote() << QStringLiteral("Failed: ") + QString::number(response.statusCode);
    co_return DiagnosticsTexts::kFailed;
}
