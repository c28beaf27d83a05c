/*
 * Reads the persons offered on the profile page and supplies the text shown when that read fails.
 * readProfiles queries with the app state's client, day and month and the location, and turns each
 * row into a ProfileChoice. A std::exception is recorded under the "profiles" key through
 * noteReadFailure and gives nullopt, and readFailedText asks for the text under the same key.
 */
#include "ui/pages/kiosk/select_profile_model.h"

#include "core/app_state.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/read_failure.h"

#include <exception>

namespace {
const QString kProfiles = QStringLiteral("profiles");
}

void SelectProfileModel::initState(QObject *)
{
    companyLogoModel = new CompanyLogoModel(this);
}

void SelectProfileModel::dispose()
{
    if (companyLogoModel)
        companyLogoModel->disposeModel();
}

QCoro::Task<std::optional<QList<ProfileChoice>>> SelectProfileModel::readProfiles(std::optional<qint64> locationId)
{
    const FFAppState &state = FFAppState::instance();
    QList<ProfileChoice> people;
    try {
        QCoro::Task<QList<QrySelectProfileRow>> query = SQLiteManager::instance().qrySelectProfile(
            state.clientId(), state.day(), locationId.value_or(0), state.month());
        const QList<QrySelectProfileRow> rows = co_await query;
        for (const QrySelectProfileRow &r : rows)
            people.append(ProfileChoice { r.personId(), r.imageUrl(), r.name(), r.isProspect() == 1 });
    } catch (const std::exception &e) {
        noteReadFailure(kProfiles, e);
        // An empty list and a failed read stay distinct: no rows returns an empty list, a failure
        // returns nullopt.
        co_return std::nullopt;
    }
    co_return people;
}

QString SelectProfileModel::readFailedText()
{
    return ::readFailedText(kProfiles);
}
