#pragma once

#include "ui/tessel/nav/ff_router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// A shown window filled by a router over `routes`; false when the window was
// never exposed.
inline bool showRouterWindow(
    std::unique_ptr<QWidget> &window, FFRouter *&router, const QList<FFRoute> &routes, QSize size)
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    router = new FFRouter(routes, window.get());
    layout->addWidget(router);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

// What the event loop holds, and the deletions it was asked for, done.
inline void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes a window made by showRouterWindow, with its router and pages.
inline void closeRouterWindow(std::unique_ptr<QWidget> &window, FFRouter *&router)
{
    window.reset();
    router = nullptr;
    flushEvents();
}
