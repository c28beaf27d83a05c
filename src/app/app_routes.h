#pragma once

#include "ui/tessel/nav/ff_router.h"

#include <QList>

class QWidget;

// The application's route table: every feature's pages, the first route first.
QList<FFRoute> createRoutes();

// The router of the application, over that table.
FFRouter *createRouter(QWidget *parent = nullptr);
