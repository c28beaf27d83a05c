#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Base of every screen and component model: state and actions (QCoro tasks) live here, the
// view only lays out and paints. Only QtCore, so non-widget code and tests can
// use models without a view.
//
// How a view gets its model:
//  - a screen makes its own: `m_model = createModel<HomeModel>(this);`
//  - a parent that embeds a component keeps the component's model (made in its
//    own initState) and hands it down:
//        new IconBarWidget(wrapWithModel(m_model->iconBarModel), this);
//    and the component's constructor takes `IconBarModel *provided = nullptr`
//    and calls `m_model = createModel<IconBarModel>(this, provided);`
//  The handle that createModel gives disposes (and deletes) a model the view
//  owns when the view goes, and only forgets the view for a parent-owned one.
class TesselModel : public QObject
{
    Q_OBJECT

public:
    explicit TesselModel(QObject *parent = nullptr);
    ~TesselModel() override;

    bool initialized() const { return m_initialized; }
    bool disposed() const { return m_disposed; }
    // The view that last took the model up; null once it has gone.
    QObject *view() const { return m_view; }
    bool disposeWithView() const { return m_disposeWithView; }
    void setDisposeWithView(bool on) { m_disposeWithView = on; }
    bool updateOnChange() const { return m_updateOnChange; }
    // Records the choice only; no model reports its changes to a parent.
    void setOnUpdate(std::function<void()> callback, bool updateOnChange);

    // Runs initState once per model, then remembers `view`.
    void init(QObject *view);
    // Disposes the model when its view owns it; forgets the view in any case.
    void maybeDispose();
    // Runs dispose() once; a second call does nothing.
    void disposeModel();
    // Disposes the models owned by `root` and the views inside it, as their
    // going would: for a page closed before its widgets are deleted.
    static void disposeModelsWithin(QObject *root);

signals:
    void modelDisposed();

protected:
    // Create sub-models, controllers and first values. `view` is the view
    // being created (may be null in tests).
    virtual void initState(QObject *view);
    // Release what initState made.
    virtual void dispose();

private:
    bool m_initialized = false;
    bool m_disposed = false;
    bool m_disposeWithView = true;
    bool m_updateOnChange = false;
    QPointer<QObject> m_view;
};

// A view's hold on its model. A model the view owns is disposed and deleted
// with the handle; a parent-owned model is only released by the view. A model
// deleted elsewhere first (its parent model went) is simply dropped.
template<typename M>
class TesselModelHandle
{
public:
    TesselModelHandle() = default;
    explicit TesselModelHandle(M *model) : m_model(model) { }
    TesselModelHandle(const TesselModelHandle &) = delete;
    TesselModelHandle &operator=(const TesselModelHandle &) = delete;
    TesselModelHandle(TesselModelHandle &&other) noexcept : m_model(std::exchange(other.m_model, nullptr)) { }
    TesselModelHandle &operator=(TesselModelHandle &&other) noexcept
    {
        if (this != &other) {
            release();
            m_model = std::exchange(other.m_model, nullptr);
        }
        return *this;
    }
    ~TesselModelHandle() { release(); }

    M *get() const { return m_model.data(); }
    M *operator->() const { return m_model.data(); }
    M &operator*() const { return *m_model; }
    explicit operator bool() const { return !m_model.isNull(); }

    // Ends the view's hold now (what the destructor does).
    void release()
    {
        if (M *m = m_model.data()) {
            m_model = nullptr;
            const bool owned = m->disposeWithView();
            m->maybeDispose();
            if (owned)
                delete m;
        }
    }

private:
    QPointer<M> m_model;
};

// The model for a view being created: the parent's model when one is handed
// down (`provided`), else a fresh one from `builder`; initialised once.
template<typename M, typename Builder>
TesselModelHandle<M> createModel(QObject *view, M *provided, Builder builder)
{
    M *m = provided ? provided : builder();
    m->init(view);
    return TesselModelHandle<M>(m);
}

template<typename M>
TesselModelHandle<M> createModel(QObject *view, M *provided = nullptr)
{
    return createModel<M>(view, provided, [] { return new M(); });
}

// Parent side of embedding a component: the parent keeps owning `model`
// (usually as its QObject parent) and passes the result to the child's
// constructor. The update callback is recorded only.
template<typename M>
M *wrapWithModel(M *model, std::function<void()> updateCallback = {})
{
    model->setOnUpdate(std::move(updateCallback), false);
    model->setDisposeWithView(false);
    return model;
}

// Per-item models of a list, by unique key. A rebuild of the list calls
// getModel for every item it shows; after that turn of the event loop, models
// whose key was not asked for are disposed.
template<typename M>
class TesselDynamicModels
{
public:
    using Builder = std::function<M *()>;
    explicit TesselDynamicModels(Builder builder) : m_builder(std::move(builder)) { }
    TesselDynamicModels(const TesselDynamicModels &) = delete;
    TesselDynamicModels &operator=(const TesselDynamicModels &) = delete;
    ~TesselDynamicModels() { dispose(); }

    M *getModel(const QString &key, int index)
    {
        if (!m_activeKeys) {
            m_activeKeys.emplace();
            std::weak_ptr<bool> alive = m_alive;
            QTimer::singleShot(0, [this, alive] {
                if (!alive.expired())
                    cleanup();
            });
        }
        m_activeKeys->insert(key);
        m_indexes.insert(key, index);
        auto it = m_models.find(key);
        if (it == m_models.end() || it.value().isNull()) {
            M *m = m_builder();
            m_models.insert(key, QPointer<M>(m));
            return m;
        }
        return it.value().data();
    }

    std::optional<int> indexOf(const QString &key) const
    {
        auto it = m_indexes.find(key);
        return it == m_indexes.end() ? std::nullopt : std::optional<int>(it.value());
    }
    bool contains(const QString &key) const { return m_models.contains(key); }
    qsizetype size() const { return m_models.size(); }

    // Disposes every model held.
    void dispose()
    {
        const auto models = std::exchange(m_models, {});
        for (const QPointer<M> &m : models)
            destroy(m.data());
        m_indexes.clear();
        m_activeKeys.reset();
    }

    // The clean-up after a rebuild; runs by itself one event-loop turn later.
    void cleanup()
    {
        if (!m_activeKeys)
            return;
        const QSet<QString> active = *std::exchange(m_activeKeys, std::nullopt);
        for (auto it = m_indexes.begin(); it != m_indexes.end();)
            it = active.contains(it.key()) ? std::next(it) : m_indexes.erase(it);
        for (auto it = m_models.begin(); it != m_models.end();) {
            if (active.contains(it.key())) {
                ++it;
                continue;
            }
            M *m = it.value().data();
            it = m_models.erase(it);
            destroy(m);
        }
    }

private:
    // The registry owns its models: a dropped item's model is disposed even
    // when its view took it up as parent-owned.
    static void destroy(M *m)
    {
        if (!m)
            return;
        m->maybeDispose();
        m->disposeModel();
        delete m;
    }

    Builder m_builder;
    QHash<QString, QPointer<M>> m_models;
    QHash<QString, int> m_indexes;
    std::optional<QSet<QString>> m_activeKeys;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
