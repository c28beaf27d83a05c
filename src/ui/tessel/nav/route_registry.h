#pragma once

#include "ui/tessel/nav/ff_router.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>

// What a page is built from: its route's parameters, read and typed.
using FFRoutePageBuilder = std::function<QWidget *(const QVariantMap &params)>;

enum class FFBack { allowed, refused };
// Who a page is for: the students' pages of the kiosk are left through the staff lock only.
enum class FFAudience { staff, students };

// A page made from its route's parameters: `new W(params)`.
template<typename W>
FFRoutePageBuilder pageFromParams()
{
    return [](const QVariantMap &params) -> QWidget * { return new W(params); };
}

// Where each feature adds its routes; the application hands the result to its
// router. Routes keep the order they were added in. A route's path is "/" +
// its name with a lower-case first letter, except the first route's ("/").
class FFRouteRegistry
{
public:
    // The first route, shown for "/" and for unknown locations; its builder
    // sees the navigation itself.
    void addFirst(const QString &name, FFPageBuilder builder);
    void add(const QString &name, QList<FFRouteParam> params, FFRoutePageBuilder builder,
        FFBack back = FFBack::allowed, FFAudience audience = FFAudience::staff);
    // A page without parameters, made with its default constructor.
    template<typename W>
    void add(const QString &name, FFBack back = FFBack::allowed, FFAudience audience = FFAudience::staff)
    {
        add(name, {}, [](const QVariantMap &) -> QWidget * { return new W; }, back, audience);
    }

    // A page the router may make ahead of its navigation (FFRouter::prepareSpare):
    // `new W` makes it without parameters and `W::bind(params, extra)` gives
    // it those of the navigation that opens it and the navigation's extra
    // map; a page not made ahead is made and bound the same way, at once.
    // A page with `W::madeAhead()` is told when it stands ready, made ahead.
    template<typename W>
    void addMadeAhead(const QString &name, QList<FFRouteParam> params, FFBack back = FFBack::allowed,
        FFAudience audience = FFAudience::staff)
    {
        add(name, params, {}, back, audience);
        FFRoute &route = m_routes.last();
        route.makeSpare = [] { return new W; };
        route.bindSpare = [params = std::move(params)](QWidget *page, const FFParameters &given) {
            static_cast<W *>(page)->bind(readRouteParams(params, given), given.extraMap());
        };
        if constexpr (requires(W *w) { w->madeAhead(); })
            route.spareReady = [](QWidget *page) { static_cast<W *>(page)->madeAhead(); };
        route.builder = [bind = route.bindSpare](const FFParameters &given) -> QWidget * {
            auto *page = new W;
            bind(page, given);
            return page;
        };
    }

    // What each router whose table holds the route added last sets up as it
    // is made (FFRoute::setUpRouter).
    void setUpEachRouter(std::function<void(FFRouter *)> setUp) { m_routes.last().setUpRouter = std::move(setUp); }

    // The same for a page without parameters: made ahead with `new W`, opened as it is.
    template<typename W>
    void addMadeAhead(const QString &name, FFBack back = FFBack::allowed, FFAudience audience = FFAudience::staff)
    {
        add<W>(name, back, audience);
        FFRoute &route = m_routes.last();
        route.makeSpare = [] { return new W; };
        route.bindSpare = [](QWidget *, const FFParameters &) {};
    }

    const QList<FFRoute> &routes() const { return m_routes; }

private:
    QList<FFRoute> m_routes;
};
