#pragma once

#include "ui/tessel/tessel_action.h"

#include <QString>

class KioskLocationModel;
class QVBoxLayout;
class QWidget;

// The frame of the kiosk pages that start from a location: the top bar
// (back and settings), the title, then the scrolling column the page fills
// when there are lessons today, else the empty view.
struct KioskLocationPage
{
    QString title;
    QString titleName; // the title's object name
    int spacing = 0; // between the bar, the title and the body
    int columnSpacing = 0; // between the parts of the column
    QString emptyText;
    FFAsyncAction onRefresh; // the top bar's reload
};

struct KioskLocationPageLayout
{
    QVBoxLayout *outer = nullptr;
    // The scrolling column and its widget; null without lessons.
    QVBoxLayout *column = nullptr;
    QWidget *content = nullptr;
};

// Lays `page` out on the frame; the page adds its parts to the column.
KioskLocationPageLayout buildKioskLocationPage(
    QWidget *page, KioskLocationModel *model, bool hasLessons, const KioskLocationPage &frame);
