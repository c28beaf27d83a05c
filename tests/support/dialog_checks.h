#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

// Whether `dialog` shows `title` itself, as a person sees it: the dialog lies
// inside the application's window (a kiosk has no window manager to draw a
// title bar), and a visible label of it holds the title within the dialog's
// and the window's bounds.
inline ::testing::AssertionResult showsTitleInside(const QDialog *dialog, const QString &title)
{
    if (!dialog)
        return ::testing::AssertionFailure() << "no dialog";
    if (dialog->isWindow())
        return ::testing::AssertionFailure() << "the dialog is a window of its own; its title is only a window title";
    const QRect inWindow(dialog->mapTo(dialog->window(), QPoint(0, 0)), dialog->size());
    if (!dialog->window()->rect().contains(inWindow))
        return ::testing::AssertionFailure() << "the dialog lies outside its window";
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text() != title || !label->isVisibleTo(dialog))
            continue;
        const QRect r(label->mapTo(dialog, QPoint(0, 0)), label->size());
        if (!dialog->rect().contains(r))
            return ::testing::AssertionFailure() << "the title's label lies outside the dialog";
        if (label->fontMetrics().horizontalAdvance(title.trimmed()) > label->width() && !label->wordWrap())
            return ::testing::AssertionFailure() << "the title is cut";
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no visible label shows \"" << title.toStdString() << "\"";
}
