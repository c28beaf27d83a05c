#pragma once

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

    const CrossTrainingParams &params() const { return m_params; }
    // Runs one list query; its rows replace the shown people unless a later
    // query was issued meanwhile (the newest asked wins). False when it failed
    // or was overtaken; a failure is reported on `context`.
    QCoro::Task<bool> query(QueryKind kind, bool prospects, QString search, QWidget *context);
    // Queries issued so far.
    int queriesIssued() const { return m_issued; }

signals:
    void peopleChanged();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    CrossTrainingParams m_params;
    int m_issued = 0;
};
