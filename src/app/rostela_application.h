#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is
// reported with the tag "Production" and the process goes on.
class RostelaApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
