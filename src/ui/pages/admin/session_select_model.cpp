/*
 * Holds the session picker's state and reads it from SQLite. readSessions fills sessions for the
 * school, queryDate and locationChoice. readLocations lists the locations that have a session on
 * queryDate, and drops answers that a newer call has overtaken. Both reads use queryDateText, so
 * while queryDate is unset they pass an empty date. The page widget sets queryDate, pickedDate and
 * locationChoice, awaits these reads and draws from the fields; pickedOrNow gives the date shown
 * before any read has run.
 */
#include "ui/pages/admin/session_select_model.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/utilities.h"
#include "db/rows/checkin_rows.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/read_failure.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>

namespace {
// The storage form of dates in queries and register parameters; the page shows dates to the user
// as dd/MM/yyyy instead.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
}

void SessionSelectModel::initState(QObject *)
{
    // Parented to the model, so it lives as long as the model does; dispose still calls
    // disposeModel on it first.
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void SessionSelectModel::dispose()
{
    // iconBarModel stays null until initState has run.
    if (iconBarModel)
        iconBarModel->disposeModel();
}

QString SessionSelectModel::queryDateText() const
{
    return queryDate ? queryDate->date().toString(kDateFormat) : QString();
}

QDateTime SessionSelectModel::pickedOrNow() const
{
    // A picked date counts from midnight at its start; without one, the clock's current local date
    // and time are returned.
    return pickedDate ? QDateTime(*pickedDate, QTime(0, 0)) : Clock::instance().nowLocal();
}

FFQueryParams sessionRegisterParams(const QrySessionSelectRow &row, const QDateTime &queryDate)
{
    // bookingEnabled is false only when bookingCondition is 1; 0, 2 or any other value gives true.
    return withoutNulls({
        { QStringLiteral("sessionId"), intParam(row.sessionId()) },
        { QStringLiteral("sessionDate"), textParam(queryDate.date().toString(kDateFormat)) },
        { QStringLiteral("sessionName"), textParam(row.sessionName()) },
        { QStringLiteral("clientId"), intParam(row.clientId()) },
        { QStringLiteral("sessionTime"), textParam(row.sessionTime()) },
        { QStringLiteral("sessionType"), intParam(row.sessionType()) },
        { QStringLiteral("bookingEnabled"), boolParam(row.bookingCondition() != 1) },
    });
}

QString sessionCountsText(const QrySessionSelectRow &row)
{
    return maybeHandleOverflow(QStringLiteral("Registered %1, Attended %2, Booked %3")
                                   .arg(row.registered())
                                   .arg(row.attended())
                                   .arg(row.booked()),
        39);
}

QCoro::Task<void> SessionSelectModel::readSessions()
{
    // The query is awaited; if the model is destroyed meanwhile, the QPointer turns null and the
    // result is dropped rather than written into freed fields.
    QPointer<SessionSelectModel> self(this);
    // School, location and date are taken before the await, so later changes to the model do not
    // alter this query; an unset location is asked for as 0.
    const qint64 clientId = FFAppState::instance().clientId();
    const qint64 location = locationChoice.value_or(0);
    const QString date = queryDateText();
    try {
        QCoro::Task<QList<QrySessionSelectRow>> query
            = SQLiteManager::instance().qrySessionSelect(clientId, location, date);
        QList<QrySessionSelectRow> rows = co_await query;
        if (self) {
            sessions = rows;
            readFailed = false;
        }
    } catch (const std::exception &e) {
        // Those shown were another date's or place's: none are shown, and why.
        noteReadFailure(QStringLiteral("lessons"), e);
        if (self) {
            sessions.clear();
            readFailed = true;
        }
    }
}

QString SessionSelectModel::readFailedText()
{
    return ::readFailedText(QStringLiteral("lessons"));
}

QCoro::Task<std::optional<QList<LocationOption>>> SessionSelectModel::readLocations()
{
    QPointer<SessionSelectModel> self(this);
    // Each call takes the next number before awaiting, and after the await only the holder of the
    // latest number may answer. For example, if one call takes 1 and another takes 2 before the
    // first ends, the first sees 1 against 2 and returns none, whichever of them ends first.
    const int generation = ++m_locationGeneration;
    QList<LocationOption> options;
    try {
        QCoro::Task<QList<GetSessionLocationsRow>> query
            = SQLiteManager::instance().getSessionLocations(FFAppState::instance().clientId(), queryDateText());
        const QList<GetSessionLocationsRow> rows = co_await query;
        for (const GetSessionLocationsRow &r : rows)
            options.append(LocationOption { r.locationId(), r.locationName() });
    } catch (const std::exception &e) {
        // A failed read returns none without checking the generation, so the caller leaves the
        // drop-down as it was.
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the locations failed: ") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    // A later read overtakes this one.
    if (!self || generation != m_locationGeneration)
        co_return std::nullopt;
    // The controller is built once, on the first answer that is not overtaken, and locationChoice
    // is given a value before the controller is bound to it; later answers reuse it.
    if (!locationController) {
        if (!locationChoice)
            locationChoice = 0;
        locationController = new FormFieldController<qint64>(locationChoice, this);
    }
    co_return options;
}
