#pragma once

#include "pages_fixture.h"

#include "core/app_state.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QScrollArea>
#include <QStringList>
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

// The calendar the active window shows, if any.
inline QCalendarWidget *shownCalendar()
{
    QWidget *window = QApplication::activeWindow();
    for (QCalendarWidget *c : window ? window->findChildren<QCalendarWidget *>() : QList<QCalendarWidget *>())
        if (c->isVisible())
            return c;
    return nullptr;
}

// What a choice would change: the page's place, the values its drop-downs and
// date pickers show, the day and school the kiosk holds.
inline QStringList choices(FFRouter *router)
{
    QStringList out { QStringLiteral("at ") + router->currentLocation() };
    for (QWidget *w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto *d = qobject_cast<TesselDropDownBase *>(w))
            out << d->objectName() + QStringLiteral(" shows ") + d->displayedText();
        else if (auto *c = qobject_cast<QCalendarWidget *>(w))
            out << c->objectName() + QStringLiteral(" chose ") + c->selectedDate().toString(Qt::ISODate)
                    + QStringLiteral(" showing %1/%2").arg(c->monthShown()).arg(c->yearShown());
    }
    const FFAppState &s = FFAppState::instance();
    out << QStringLiteral("school %1, month %2, day %3").arg(s.clientId()).arg(s.month()).arg(s.day());
    out.sort();
    return out;
}

// The rows a school's data gives the lists, beside the fixture's own.
inline void seedRealLists(PagesFixture &f)
{
    f.exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (2, 1, 'Studio 2')");
    f.occurrence(7, PagesFixture::kToday, "11:00 - 12:00", "Adults", 1, 2);
    f.exec("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'Male'), (2, 'Female'), (4, 'Non-binary'), "
           "(5, 'Prefer not to say')");
    f.exec("INSERT INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (1, NULL, 'Website'), "
           "(2, NULL, 'Walk-in'), (3, NULL, 'Referral'), (101, 1, 'Leaflet drop 1')");
    f.exec("INSERT INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (1, 1, 'Enquiry', 1), "
           "(2, 1, 'Trial booked', 2), (3, 1, 'Trial attended', 3), (4, 1, 'Offer made', 4)");
    f.exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES "
           "(1, 32, 'Diabetes'), (1, 33, 'Epilepsy')");
}
