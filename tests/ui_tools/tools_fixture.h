#pragma once

#include "ui_main/main_fixture.h"

// The settings tools and mock-ups over the real route table, opened above the
// settings menu (a placeholder), with the main road's database and stand-in.
class ToolsTest : public MainRoadTest
{
protected:
    FFRouter *openTools(const QString &route, bool aboveSettings = true)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1024, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_router = new FFRouter(routesWithPlaceholders({ QStringLiteral("Sync"), QStringLiteral("DiagnosticsPage"),
                                    QStringLiteral("DevUtilsPage"), QStringLiteral("Notification"),
                                    QStringLiteral("Message"), QStringLiteral("Conversation") }),
            m_window.get());
        layout->addWidget(m_router);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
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
