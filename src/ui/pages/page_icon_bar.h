#pragma once

#include "ui/components/icon_bar_widget.h"

// A page's top bar with its requests answered: settings, a new person and the
// session's note open above the page, and refresh also asks for a sync
// (track 2). Log-out stays with the page that shows it.
IconBarWidget *makeIconBar(IconBarOptions options, IconBarModel *provided, QWidget *parent);

// Answers the requests of a bar made elsewhere, as makeIconBar does.
void answerIconBar(IconBarWidget *bar);
