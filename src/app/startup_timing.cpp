#include "app/startup_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {

QElapsedTimer &sinceFirstMark()
{
    static QElapsedTimer t = [] {
        QElapsedTimer s;
        s.start();
        return s;
    }();
    return t;
}

// Sees the first paint event; the frame is done once the event that carried
// it has been handled, so the mark is queued behind it.
class FirstFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                startup_timing::mark("first frame");
                if (qEnvironmentVariable("ROSTELA_STARTUP_TIMING") == QLatin1String("exit"))
                    QCoreApplication::exit(0);
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace startup_timing {

bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("ROSTELA_STARTUP_TIMING");
    return on;
}

void mark(const char *what)
{
    if (!enabled())
        return;
    std::printf("startup %.1f %s\n", double(sinceFirstMark().nsecsElapsed()) / 1e6, what);
    std::fflush(stdout);
}

void watchFirstFrame()
{
    if (!enabled())
        return;
    qApp->installEventFilter(new FirstFrame(qApp));
}

} // namespace startup_timing
