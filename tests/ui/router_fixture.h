/*
 * Builds a window holding a router over eight fixed routes, each page a label whose text and
 * object name are its route name. The constructor builds the route list and passes both members to
 * showRouterWindow, which it relies on to fill them.
 */
#pragma once

#include "router_window.h"
#include "ui/tessel/nav/ff_router.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// A window holding a router over a few named pages, each a label named
// after its route, for driving navigation offscreen.
class RouterWindow
{
public:
    RouterWindow()
    {
        QList<FFRoute> routes;
        for (const QString &name : { QStringLiteral("_initialize"), QStringLiteral("Login"), QStringLiteral("Home"),
                 QStringLiteral("SelfCheckInModes"), QStringLiteral("BarcodeScan"), QStringLiteral("SettingsMain"),
                 QStringLiteral("CreateNewPerson"), QStringLiteral("LessonNote") }) {
            // The start route maps to "/", and any other name gets its first letter lowered, so
            // "SelfCheckInModes" becomes "/selfCheckInModes".
            const QString path = name == QLatin1String("_initialize")
                ? QStringLiteral("/")
                : QLatin1Char('/') + name.left(1).toLower() + name.mid(1);
            routes.append(FFRoute { name, path,
                [name](const FFParameters &) -> QWidget * {
                    auto *page = new QLabel(name);
                    page->setObjectName(name);
                    return page;
                },
                false });
        }
        (void)showRouterWindow(m_window, m_router, routes, QSize(1024, 768));
    }

    QWidget *window() const { return m_window.get(); }
    FFRouter *router() const { return m_router; }
    // Dereferences m_router, which stays null unless showRouterWindow set it.
    QWidget *currentPage() const { return m_router->currentPage(); }

private:
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
};
