/*
 * Holds the cross-training page's list of people and reads it one page at a time. query replaces
 * the list with a first page for a prospects flag and a search, also keeping each answer in the
 * result slot of its kind; fetchMore appends the next page after the last person shown. Two
 * counters tie each answer to the request that issued it, so late answers never overwrite newer
 * ones.
 */
#include "ui/pages/admin_notes/cross_training_model.h"

#include "db/queries/admin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/pages/admin_notes/admin_notes_common.h"

#include <QPointer>
#include <QWidget>
#include <exception>

QString SessionOrPermanentModel::radioButtonValue() const
{
    return radioButtonController ? radioButtonController->value().value_or(QString()) : QString();
}

CrossTrainingParams CrossTrainingParams::fromRoute(const QVariantMap &p)
{
    // A value missing from the route stays unset; readPage then sends an empty date and session 0.
    CrossTrainingParams out;
    out.sessionDate = optionalText(p.value(QStringLiteral("sessionDate")));
    out.sessionId = optionalInt(p.value(QStringLiteral("sessionId")));
    out.sessionName = optionalText(p.value(QStringLiteral("sessionName")));
    out.sessionTime = optionalText(p.value(QStringLiteral("sessionTime")));
    out.clientId = optionalInt(p.value(QStringLiteral("clientId")));
    return out;
}

CrossTrainingModel::CrossTrainingModel(CrossTrainingParams params, QObject *parent)
    : TesselModel(parent)
    , m_params(std::move(params))
{
}

CrossTrainingModel::~CrossTrainingModel() = default;

void CrossTrainingModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    sessionOrPermanentModel = new SessionOrPermanentModel(this);
}

void CrossTrainingModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
    if (sessionOrPermanentModel)
        sessionOrPermanentModel->disposeModel();
    studentImageModels.dispose();
}

QCoro::Task<QList<QryCrossTrainingRow>> CrossTrainingModel::readPage(
    bool prospects, QString search, std::optional<CrossTrainingKey> after) const
{
    // prospects is sent as 1 or 0; `after` is empty for a first page.
    return SQLiteManager::instance().qryCrossTraining(prospects ? 1 : 0, std::move(search),
        m_params.sessionDate.value_or(QString()), m_params.sessionId.value_or(0), std::move(after), kPageSize);
}

QCoro::Task<bool> CrossTrainingModel::query(QueryKind kind, bool prospects, QString search, QWidget *context)
{
    // Each call takes the next number; with searches A then B, an answer to A arriving last fills
    // searchResult but does not change the list.
    const int issued = ++m_issued;
    QPointer<CrossTrainingModel> self(this);
    QPointer<QWidget> ctx(context);
    QList<QryCrossTrainingRow> rows;
    try {
        QCoro::Task<QList<QryCrossTrainingRow>> read = readPage(prospects, search, std::nullopt);
        rows = co_await read;
    } catch (const std::exception &e) {
        // The list stays as it was, and the failure is said; where it is
        // empty, the page says it could not be read, not that nobody matched.
        if (self && issued == self->m_issued) {
            reportDatabaseFailure(ctx, kReadFailed, e.what());
            self->readFailed = true;
            // peopleChanged is emitted only when nothing is shown, so the page can put up the
            // failure text; a shown list is left as it was.
            if (self->people.isEmpty())
                emit self->peopleChanged();
        }
        co_return false;
    }
    if (!self)
        co_return false;
    switch (kind) {
    case QueryKind::firstLoad:
        firstLoadResult = rows;
        break;
    case QueryKind::prospectsOn:
        prospectsOnResult = rows;
        break;
    case QueryKind::prospectsOff:
        prospectsOffResult = rows;
        break;
    case QueryKind::search:
        searchResult = rows;
        break;
    }
    // A slower older answer never replaces a newer one.
    if (issued != m_issued)
        co_return false;
    // Later pages follow this answer.
    ++m_shown;
    m_prospects = prospects;
    m_search = search;
    // A page shorter than kPageSize is the last; one exactly full leaves the list open, and the
    // next fetch may return nothing.
    m_complete = rows.size() < kPageSize;
    m_fetching = false;
    people = rows;
    readFailed = false;
    emit peopleChanged();
    co_return true;
}

QCoro::Task<void> CrossTrainingModel::fetchMore(QWidget *context)
{
    // Nothing is fetched past the end, during another fetch, or before anyone is shown, since the
    // next page starts from the last person.
    if (m_complete || m_fetching || people.isEmpty())
        co_return;
    m_fetching = true;
    const int shown = m_shown;
    QPointer<CrossTrainingModel> self(this);
    QPointer<QWidget> ctx(context);
    QList<QryCrossTrainingRow> rows;
    try {
        QCoro::Task<QList<QryCrossTrainingRow>> read
            = readPage(m_prospects, m_search, CrossTrainingKey::of(people.last()));
        rows = co_await read;
    } catch (const std::exception &e) {
        // A failure for a list already replaced is dropped without a report.
        if (!self || shown != self->m_shown)
            co_return;
        // The people shown stay; the rest are not asked for again until the next query.
        self->m_fetching = false;
        self->m_complete = true;
        reportDatabaseFailure(ctx, kReadFailed, e.what());
        co_return;
    }
    // A newer answer has replaced the list these would follow.
    if (!self || shown != self->m_shown)
        co_return;
    // m_complete is set again from this page's size, so a short page ends the fetching.
    m_fetching = false;
    m_complete = rows.size() < kPageSize;
    people.append(rows);
    emit peopleAppended();
}
