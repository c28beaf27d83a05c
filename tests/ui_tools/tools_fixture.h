#pragma once

#include "ui_main/main_fixture.h"

#include "support/placeholder_routes.h"
#include "support/router_window.h"

#include <QSize>

// The settings tools and mock-ups over the real route table, opened above the
// settings menu (a placeholder), with the main road's database and stand-in.
class ToolsTest : public MainRoadTest
{
protected:
    FFRouter *openTools(const QString &route, bool aboveSettings = true)
    {
        EXPECT_TRUE(showRouterWindow(m_window, m_router,
            routesWithPlaceholders({ QStringLiteral("Sync"), QStringLiteral("DiagnosticsPage"),
                QStringLiteral("DevUtilsPage"), QStringLiteral("Notification"), QStringLiteral("Message"),
                QStringLiteral("Conversation") }),
            QSize(1024, 900)));
        if (aboveSettings) {
            m_router->go(QStringLiteral("SettingsMain"));
            m_router->push(route);
        } else {
            m_router->go(route);
        }
        flush();
        return m_router;
    }

    template <typename T> T *child(const QString &name) const
    {
        return m_router && m_router->currentPage() ? m_router->currentPage()->findChild<T *>(name) : nullptr;
    }

    // Clicks a control the way a person can: it must be shown and enabled.
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        ASSERT_TRUE(w->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton);
    }
};
