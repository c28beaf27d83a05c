// The bare Qt window of bench_startup: an application and one window of the
// kiosk's size; prints "startup <ms> first frame" once its first frame has
// been painted, and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QElapsedTimer *clock)
        : m_clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [this] {
                std::printf("startup %.1f first frame\n", double(m_clock->nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer *m_clock;
    bool m_seen = false;
};
}

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    FirstFrame probe(&clock);
    app.installEventFilter(&probe);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
