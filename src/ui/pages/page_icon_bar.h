#pragma once

#include "ui/components/icon_bar_widget.h"

class QVBoxLayout;

// A page's top bar with its requests answered: settings, a new person and the
// session's note open above the page, and refresh also asks for a sync
// (track 2). Log-out stays with the page that shows it.
IconBarWidget *makeIconBar(IconBarOptions options, IconBarModel *provided, QWidget *parent);

// A page's column, without margins or spacing, that starts with its top bar
// (back and settings unless `options` say otherwise, answered as makeIconBar
// answers them); the page's parts go below it. `bar`, when given, is told the bar.
QVBoxLayout *pageBelowIconBar(QWidget *page, IconBarModel *iconBarModel, IconBarWidget **bar = nullptr);
QVBoxLayout *pageBelowIconBar(QWidget *page, IconBarModel *iconBarModel, IconBarOptions options);

// Answers the requests of a bar made elsewhere, as makeIconBar does.
void answerIconBar(IconBarWidget *bar);
