#pragma once

#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The shown widget named `name`, in any window.
inline QWidget *shownNamed(const char *name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// Brings `w` into view in the areas around it, as a person scrolls to it first.
inline void scrollIntoView(QWidget *w)
{
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(w, 0, 0);
    QCoreApplication::processEvents();
}

// Taps `tap` on the page, as a person would, once it is there; then waits for `opens`.
inline void tapThenWait(FFRouter *router, const char *tap, const char *opens)
{
    QWidget *w = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (w = router->currentPage()->findChild<QWidget *>(QLatin1String(tap))) != nullptr; }, 5000))
        << tap;
    scrollIntoView(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNamed(opens) != nullptr; }, 5000)) << opens;
}

// The kit's drop-down `name` on the page, once it is there.
inline TesselDropDownBase *dropDownNamed(FFRouter *router, const char *name)
{
    TesselDropDownBase *dropDown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            return (dropDown = router->currentPage()->findChild<TesselDropDownBase *>(QLatin1String(name))) != nullptr;
        },
        5000);
    return dropDown;
}

// The kit's drop-down `name` on the page, its list opened.
inline void openList(FFRouter *router, const char *name)
{
    TesselDropDownBase *dropDown = dropDownNamed(router, name);
    ASSERT_NE(dropDown, nullptr) << name;
    scrollIntoView(dropDown);
    if (!dropDown->menuOpen())
        dropDown->openMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropDown->menuOpen(); }, 2000)) << name;
}
