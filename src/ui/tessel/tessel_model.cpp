#include "ui/tessel/tessel_model.h"

#include <QList>
#include <QPointer>

namespace {
// Beside a view, the model it owns: found from the view's page when the page closes.
class OwnedModelMark : public QObject
{
public:
    OwnedModelMark(TesselModel *model, QObject *view)
        : QObject(view)
        , model(model)
    {
        setObjectName(QLatin1String(kName));
    }
    static constexpr const char *kName = "tesselOwnedModel";
    const QPointer<TesselModel> model;
};
}

TesselModel::TesselModel(QObject *parent) : QObject(parent) { }

TesselModel::~TesselModel() = default;

void TesselModel::setOnUpdate(std::function<void()> /*callback*/, bool updateOnChange)
{
    m_updateOnChange = updateOnChange;
}

void TesselModel::init(QObject *view)
{
    if (!m_initialized) {
        initState(view);
        m_initialized = true;
    }
    if (view && view != m_view && m_disposeWithView)
        new OwnedModelMark(this, view);
    if (view)
        m_view = view;
}

void TesselModel::disposeModelsWithin(QObject *root)
{
    // By name: a class without its own meta-object is no type findChildren tells apart.
    const QList<QObject *> marks = root->findChildren<QObject *>(QLatin1String(OwnedModelMark::kName));
    for (QObject *object : marks) {
        const auto *mark = dynamic_cast<const OwnedModelMark *>(object);
        if (mark && mark->model && mark->model->disposeWithView())
            mark->model->disposeModel();
    }
}

void TesselModel::maybeDispose()
{
    if (m_disposeWithView)
        disposeModel();
    m_view = nullptr;
}

void TesselModel::disposeModel()
{
    if (m_disposed)
        return;
    m_disposed = true;
    dispose();
    emit modelDisposed();
}

void TesselModel::initState(QObject * /*view*/) { }

void TesselModel::dispose() { }
