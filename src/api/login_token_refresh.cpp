#include "api/login_token_refresh.h"

// Seam: the sign-in of the API client replaces this body.
QCoro::Task<QString> loginTokenRefresh(QString, QString)
{
    co_return QStringLiteral("Failed");
}
