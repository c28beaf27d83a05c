#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

// A screen's asynchronous button action.
using FFAsyncAction = std::function<QCoro::Task<void>()>;

// Runs a button's action to its end. What it throws is reported with the tag
// "Production" (`where` names the button) and goes no further.
QCoro::Task<void> runGuardedAction(FFAsyncAction action, QString where);
