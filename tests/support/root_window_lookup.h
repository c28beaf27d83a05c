#pragma once

#include "app/root_window.h"

#include <QApplication>

// The window the real start-up opened, or null before it has.
inline RootWindow *rootWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *root = qobject_cast<RootWindow *>(w))
            return root;
    return nullptr;
}
