#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is
// reported with the tag "Production" and the process goes on. It puts the
// kit's rules on every page (the application's language, the mouse wheel).
class RostelaApplication : public QApplication
{
public:
    RostelaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
