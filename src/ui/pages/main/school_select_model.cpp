#include "ui/pages/main/school_select_model.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "db/sqlite_manager.h"
#include "ui/ui_logging.h"

#include <QPointer>
#include <exception>

void chooseSchool(const QrySchoolSelectRow &row)
{
    FFAppState &state = FFAppState::instance();
    state.setCompanyLogo(emptyIfNull(row.companyLogoUrl()));
    state.setClientId(int(row.clientId()));
    state.setClientName(row.clientName());
    state.update();
}

QCoro::Task<bool> SchoolSelectModel::reload()
{
    QPointer<SchoolSelectModel> self(this);
    const int read = ++m_reads;
    try {
        auto task = SQLiteManager::instance().qrySchoolSelect();
        QList<QrySchoolSelectRow> answer = co_await task;
        // A later read overtakes this one.
        if (!self || read != m_reads)
            co_return false;
        rows = answer;
    } catch (const std::exception &e) {
        if (!self || read != m_reads)
            co_return false;
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the schools failed: ") + QString::fromUtf8(e.what());
        rows = QList<QrySchoolSelectRow>();
    }
    co_return true;
}
