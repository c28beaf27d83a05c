#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QLayout;
class QScrollArea;

// A scrolling area that shows what is under it: no frame, its content as wide
// as the area, no background of its own or of its content's.
void makeSeeThroughScroll(QScrollArea *area);

// Runs a state change of `view` and repaints it, only while the view still
// exists; a view that has gone is left alone and nothing is raised.
template<typename W, typename F>
bool safeSetState(const QPointer<W> &view, F &&change)
{
    if (!view)
        return false;
    std::forward<F>(change)();
    if (view)
        view->update();
    return true;
}

template<typename W, typename F>
bool safeSetState(W *view, F &&change)
{
    return safeSetState(QPointer<W>(view), std::forward<F>(change));
}

// Each gap needs a spacer of its own (a widget has one place in a layout).
using SpacerFactory = std::function<QWidget *()>;
// A fixed spacer of the given size (0 for "any" in that direction).
SpacerFactory fixedSpacer(int width, int height);

// The widgets with a spacer between each two neighbours, none before the first
// or after the last; an empty list stays empty.
QList<QWidget *> divide(const QList<QWidget *> &widgets, const SpacerFactory &spacer);
QList<QWidget *> addToStart(const QList<QWidget *> &widgets, QWidget *widget);
QList<QWidget *> addToEnd(const QList<QWidget *> &widgets, QWidget *widget);
// Appends the widgets to a box layout in order.
void addWidgets(QBoxLayout *layout, const QList<QWidget *> &widgets);

// Empties `layout`. Its widgets are deleted at once, or with `later` hidden
// now and deleted on the next event-loop turn (a handler of theirs may still
// be running).
enum class ClearWidgets { now, later };
void clearLayout(QLayout *layout, ClearWidgets widgets);

// Colours of a date picker, as the date-of-birth picker passes them.
struct DatePickerTheme
{
    QColor actionColor{};
    QColor headerBackground{};
    TextStyle headerTextStyle{};
    QColor pickerBackground{};
    QColor pickerForeground{};
    QColor selectedBackground{};
};
// Styles a QCalendarWidget, a QDateEdit's calendar popup, or a dialog holding
// either: header, days and action buttons take the given colours; the selected
// day's text is 0xFF1C4494; disabled text is the foreground at 30 %. Month and
// day names and the date's form are the application's language's.
QWidget *wrapInMaterialDatePickerTheme(QWidget *child, const DatePickerTheme &theme);
// The style sheet wrapInMaterialDatePickerTheme applies.
QString materialDatePickerStyleSheet(const DatePickerTheme &theme);

// A colour as a style sheet's rgba(), its alpha scaled by `opacity`.
QString cssRgba(const QColor &c, double opacity = 1.0);

// A card's rounded border, `width` wide inside `rect` (its outer corners of
// `radius`), over `fill` when given: cheaper than a style sheet per card.
void paintRoundedBorder(QPainter &p, const QRectF &rect, const QColor &border, int width, double radius,
    std::optional<QColor> fill = std::nullopt);
