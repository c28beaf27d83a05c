#include "ui/components/paint_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

constexpr const char *kSharedName = "rostela-paint-hold";

// The one hold of a widget, a child of it, gone with it. It ends with its
// last holder or at its bound, and only then: nothing keeps the screen still.
class SharedHold : public QObject
{
public:
    SharedHold(QWidget *widget, std::chrono::milliseconds most)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(QLatin1String(kSharedName));
        // A window is held by holding back its update requests: turning its
        // updates off and on again walks and marks every widget it holds,
        // the hidden pages too, twice a hold.
        if (widget->isWindow())
            widget->installEventFilter(this);
        else
            widget->setUpdatesEnabled(false);
        m_bound.setSingleShot(true);
        m_bound.setTimerType(Qt::PreciseTimer); // a coarse one may end a short hold early
        connect(&m_bound, &QTimer::timeout, this, [this] { end(); });
        m_bound.start(most);
    }
    void join() { ++m_holders; }
    void leave()
    {
        if (--m_holders <= 0)
            end();
    }
    bool ended() const { return m_ended; }

private:
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_bound.stop();
        if (m_widget) {
            if (m_widget->isWindow()) {
                m_widget->removeEventFilter(this);
                // The requests held back leave the window's dirty region
                // marked as already asked for, so no update() posts another:
                // the window is asked once more.
                if (m_heldBack)
                    QCoreApplication::postEvent(m_widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            } else {
                m_widget->setUpdatesEnabled(true);
            }
        }
        deleteLater();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::UpdateRequest)
            return false;
        m_heldBack = true;
        return true;
    }

    QPointer<QWidget> m_widget;
    QTimer m_bound;
    int m_holders = 0;
    bool m_ended = false;
    bool m_heldBack = false;
};

SharedHold *sharedHoldOf(QWidget *widget)
{
    for (QObject *child : widget->children())
        if (child->objectName() == QLatin1String(kSharedName))
            if (auto *shared = static_cast<SharedHold *>(child); !shared->ended())
                return shared;
    return nullptr;
}

} // namespace

PaintHold::PaintHold(QWidget *widget, std::chrono::milliseconds most, QObject *parent)
    : QObject(parent)
{
    if (!widget)
        return;
    SharedHold *shared = sharedHoldOf(widget);
    if (!shared) {
        if (!widget->updatesEnabled())
            return; // another's hold, not ours to end
        shared = new SharedHold(widget, most);
    }
    shared->join();
    m_shared = shared;
}

PaintHold::~PaintHold()
{
    release();
}

void PaintHold::release()
{
    if (auto *shared = static_cast<SharedHold *>(m_shared.data())) {
        m_shared = nullptr;
        shared->leave();
    }
}

bool PaintHold::holding() const
{
    const auto *shared = static_cast<const SharedHold *>(m_shared.data());
    return shared && !shared->ended();
}
