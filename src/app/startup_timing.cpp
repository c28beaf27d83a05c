#include "app/startup_timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <utility>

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

std::function<void(const char *)> &stepListener()
{
    static std::function<void(const char *)> listener;
    return listener;
}

// The frames still to be seen before an "exit" run ends.
int &framesAwaited()
{
    static int n = 2; // the first frame and the interface's
    return n;
}

// Sees the next paint event; the frame is done once the event that carried
// it has been handled, so the mark is queued behind it.
class NextFrame : public QObject
{
public:
    NextFrame(const char *what, QObject *parent) : QObject(parent), m_what(what) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [what = m_what] {
                startup_timing::mark(what);
                if (--framesAwaited() == 0 && qEnvironmentVariable("ROSTELA_STARTUP_TIMING") == QLatin1String("exit"))
                    QCoreApplication::exit(0);
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char *m_what;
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
    if (stepListener())
        stepListener()(what);
    if (!enabled())
        return;
    std::printf("startup %.1f %s\n", double(sinceFirstMark().nsecsElapsed()) / 1e6, what);
    std::fflush(stdout);
}

void setStepListener(std::function<void(const char *)> listener)
{
    stepListener() = std::move(listener);
}

void watchFirstFrame()
{
    if (!enabled())
        return;
    qApp->installEventFilter(new NextFrame("first frame", qApp));
}

void interfaceStarted()
{
    mark("interface started");
    if (!enabled())
        return;
    qApp->installEventFilter(new NextFrame("interface frame", qApp));
}

} // namespace startup_timing
