#pragma once

#include "core/app_state.h"
#include "support/memory_secure_store.h"
#include "support/placeholder_routes.h"
#include "support/qt_printers.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The settings pages over the real route table (every other route a
// placeholder) and the real app state restored from an in-memory store. A
// test opens "Home" and pushes its page, so the page's back button has
// somewhere to return to.
class SettingsTest
{
public:
    static QStringList settingsRoutes()
    {
        return { QStringLiteral("SettingsMain"), QStringLiteral("SoundOptions"), QStringLiteral("MessageDisplayTime"),
            QStringLiteral("About") };
    }

    void setUpSettings()
    {
        // Start like a new installation: nothing stored.
        restoreState({});
    }

    void tearDownSettings()
    {
        closeRouterWindow(m_window, m_router);
        runSync(FFAppState::instance().waitForWrites());
    }

    // The persisted fields as a new installation has them, then `values`
    // restored as the stored state.
    void restoreState(const QMap<QString, QString> &values)
    {
        FFAppState &s = FFAppState::instance();
        runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
        s.updateSettingsStruct([](SettingsStruct &st) { st = SettingsStruct::firstStart(); });
        s.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
            d.Username.reset();
            d.Password.reset();
        });
        s.syncInProgress = false;
        runSync(s.waitForWrites());
        store = std::make_shared<MemorySecureStore>();
        store->values = values;
        runSync(s.initializePersistedState(store));
    }

    // The settings record as the store holds it once every write has ended;
    // none when it was never written.
    std::optional<SettingsStruct> storedSettings()
    {
        runSync(FFAppState::instance().waitForWrites());
        if (!store->values.contains(QStringLiteral("ff_Settings")))
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(store->values.value(QStringLiteral("ff_Settings")).toUtf8());
        return SettingsStruct::fromSerializableMap(doc.object());
    }

    // A window with the router at "Home", then `route` pushed above it.
    FFRouter *openAt(const QString &route)
    {
        EXPECT_TRUE(showRouterWindow(m_window, m_router, routesWithPlaceholders(settingsRoutes()), QSize(1024, 900)));
        m_router->go(QStringLiteral("Home"));
        m_router->push(route);
        flush();
        return m_router;
    }

    template <typename W> W *page() const { return m_router ? qobject_cast<W *>(m_router->currentPage()) : nullptr; }

    // A control of the page on top, by object name.
    template <typename W = QWidget> W *control(const QString &name) const
    {
        QWidget *top = m_router ? m_router->currentPage() : nullptr;
        return top ? top->findChild<W *>(name) : nullptr;
    }

    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        flush();
    }

    static void flush() { flushEvents(); }

    std::shared_ptr<MemorySecureStore> store;
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
};

class Settings : public ::testing::Test, public SettingsTest
{
protected:
    void SetUp() override { setUpSettings(); }
    void TearDown() override { tearDownSettings(); }
};

template <typename T> class SettingsParam : public ::testing::TestWithParam<T>, public SettingsTest
{
protected:
    void SetUp() override { setUpSettings(); }
    void TearDown() override { tearDownSettings(); }
};
