/*
 * Reads the chooser's schools from storage and makes a chosen row current in the app state. Each
 * reload is numbered, so an answer overtaken by a newer read is dropped, and a failed read leaves
 * an empty list flagged readFailed.
 */
#include "ui/pages/main/school_select_model.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "db/sqlite_manager.h"
#include "ui/components/read_failure.h"

#include <QPointer>
#include <exception>

namespace {
const QString kSchools = QStringLiteral("schools");
}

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
    // If reads 1 and 2 are both waiting, read 1 answers with m_reads already at 2 and returns
    // false, leaving rows to read 2.
    const int read = ++m_reads;
    try {
        auto task = SQLiteManager::instance().qrySchoolSelect();
        QList<QrySchoolSelectRow> answer = co_await task;
        // A later read overtakes this one.
        if (!self || read != m_reads)
            co_return false;
        rows = answer;
        readFailed = false;
    } catch (const std::exception &e) {
        if (!self || read != m_reads)
            co_return false;
        noteReadFailure(kSchools, e);
        rows = QList<QrySchoolSelectRow>();
        readFailed = true;
    }
    co_return true;
}

QString SchoolSelectModel::readFailedText()
{
    return ::readFailedText(kSchools);
}
