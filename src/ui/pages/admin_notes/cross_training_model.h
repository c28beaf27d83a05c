#pragma once

#include "db/queries/admin_queries.h"
#include "db/rows/admin_rows.h"
#include "ui/components/student_image_widget.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

class IconBarModel;
class QWidget;

// The chosen scope of the next addition, behind the radio buttons.
class SessionOrPermanentModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    FormFieldController<QString> *radioButtonController = nullptr;
    QString radioButtonValue() const;
};

// The occurrence the page adds people to, as its route gives it.
struct CrossTrainingParams
{
    std::optional<QString> sessionDate;
    std::optional<qint64> sessionId;
    std::optional<QString> sessionName;
    std::optional<QString> sessionTime;
    std::optional<qint64> clientId;
    static CrossTrainingParams fromRoute(const QVariantMap &params);
};

// Cross training's state: who is listed, the choices, and who was added.
class CrossTrainingModel : public TesselModel
{
    Q_OBJECT

public:
    explicit CrossTrainingModel(CrossTrainingParams params, QObject *parent = nullptr);
    ~CrossTrainingModel() override;

    enum class QueryKind { firstLoad, prospectsOn, prospectsOff, search };

    QList<QryCrossTrainingRow> people;
    IconBarModel *iconBarModel = nullptr;
    std::optional<bool> includeProspects;
    SessionOrPermanentModel *sessionOrPermanentModel = nullptr;
    TesselDynamicModels<StudentImageModel> studentImageModels { [] { return new StudentImageModel; } };
    // People added to the occurrence from this page. The list is not read
    // again after an addition, so their cards stay; they cannot be added twice.
    QSet<qint64> addedPersonIds;
    // The raw result of the last query of each kind.
    std::optional<QList<QryCrossTrainingRow>> firstLoadResult, prospectsOnResult, prospectsOffResult, searchResult;

    // People read at a time: a whole school can be eligible.
    static constexpr qint64 kPageSize = kCrossTrainingPageSize;
    // The newest query failed: the people shown stay, and an empty list
    // says it could not be read.
    bool readFailed = false;
    static inline const QString kReadFailed = QStringLiteral("The list of people could not be read.");

    const CrossTrainingParams &params() const { return m_params; }
    // Runs one list query; its first page replaces the shown people unless a
    // later query was issued meanwhile (the newest asked wins). False when it
    // failed or was overtaken; a failure of the newest sets readFailed and is
    // reported on `context`.
    QCoro::Task<bool> query(QueryKind kind, bool prospects, QString search, QWidget *context);
    // Reads the page after the people shown, for the same query, and appends
    // it. Does nothing once the list is whole or while a page is on its way.
    QCoro::Task<void> fetchMore(QWidget *context);
    // Whether `people` holds the whole answer of the last query.
    bool complete() const { return m_complete; }
    // Queries issued so far.
    int queriesIssued() const { return m_issued; }

signals:
    void peopleChanged();
    void peopleAppended();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    QCoro::Task<QList<QryCrossTrainingRow>> readPage(
        bool prospects, QString search, std::optional<CrossTrainingKey> after) const;

    CrossTrainingParams m_params;
    int m_issued = 0;
    // The answers taken up so far, and the choices of the one shown: its later pages ask with them.
    int m_shown = 0;
    bool m_prospects = false;
    QString m_search;
    bool m_complete = true;
    bool m_fetching = false;
};
