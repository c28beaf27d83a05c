#pragma once

#include <QPointF>

class QApplication;
class QWidget;

// The kit's rules that hold on every page, put on the application once at its
// start (the tests' application takes them too):
// - a label shows its text as written, never read as markup, unless it asks
//   for rich text (text from the server or a person is never markup);
// - month and day names and date forms follow the application's language,
//   whatever the machine's;
// - the mouse wheel over a closed value field (a drop-down, a date, a number,
//   a slider) scrolls the page under it, whether the field has the focus or
//   not: a value changes only by a deliberate choice;
// - every scrolling area scrolls by a finger's drag, and a drag never becomes
//   a tap on the control it started on;
// - a press that moves past the tap distance chooses nothing, whether anything
//   scrolls under it or not: no row of a list, menu or picker, no button;
// - on the staff pages Tab goes from control to control (an area that scrolls
//   widgets is no stop, a text box takes no Tab as text), Return presses a
//   focused button (a dialog's too) and opens a focused drop-down, and the
//   control the keyboard took to shows a mark: a ring around it, off its
//   edge, that stands out from the page whatever the control looks like.
// A second call changes nothing.
void applyTesselAppRules(QApplication &app);

// The property (true) of a scrolling area whose bars are switched off, as a
// strip too low for one, that a drag still scrolls.
inline constexpr char kScrollsByDragOnly[] = "scrollsByDragOnly";

// Whether a finger that moved by `moved` (logical pixels) on the screen of
// `widget` has gone past the tap distance: the distance at which a drag
// starts to scroll.
bool pastTapDistance(const QWidget *widget, QPointF moved);
// The tap distance straight up or down, in logical pixels.
qreal tapDistance(const QWidget *widget);

// How far the keyboard's mark reaches out from the control it rings.
inline constexpr int kFocusMarkReach = 6;
