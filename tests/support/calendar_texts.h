#pragma once

#include "support/qt_printers.h"
#include "ui/tessel/ff_localizations.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QLocale>
#include <QMenu>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

// While it lives the process's default locale is German, as on a machine set
// up in German (LANG=de_DE.UTF-8); afterwards the application's language again.
class GermanMachine
{
public:
    GermanMachine() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanMachine() { QLocale::setDefault(FFLocalizations::of().locale()); }
    GermanMachine(const GermanMachine &) = delete;
    GermanMachine &operator=(const GermanMachine &) = delete;
};

// What a calendar shows in words: the month on its header, the first month of
// its month menu, then the day names over its columns.
inline QStringList calendarWords(QCalendarWidget *calendar)
{
    QStringList out;
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    out << (month ? month->text() : QStringLiteral("<no month>"));
    out << (month && month->menu() && !month->menu()->actions().isEmpty() ? month->menu()->actions().first()->text()
                                                                         : QStringLiteral("<no menu>"));
    if (auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (const QString day = view->model()->index(0, c).data().toString(); !day.isEmpty())
                out << day; // the week numbers' column has none
    return out;
}

// The same for a calendar that starts its weeks on a Sunday, in English.
inline QStringList englishCalendarWords(const QString &month)
{
    return { month, QStringLiteral("January"), QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat") };
}
