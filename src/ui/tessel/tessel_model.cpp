#include "ui/tessel/tessel_model.h"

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
    if (view)
        m_view = view;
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
