#pragma once

#include <QColor>
#include <QString>

class QWidget;

// A short message at the bottom of the window of `context`, gone after a few
// seconds or when the next one comes. Object name "SnackBar".
void showSnackBar(QWidget *context, const QString &text, int durationMs = 4000);
// The same in the given text and background colours.
void showSnackBar(QWidget *context, const QString &text, int durationMs, const QColor &textColour,
    const QColor &background);
// Hides the window's current snack bar, if any.
void hideCurrentSnackBar(QWidget *context);
// The window's current snack bar text (empty when none shows).
QString currentSnackBarText(QWidget *context);
