#pragma once

#include <QObject>
#include <memory>
#include <utility>

// Calls a function with what a signal tells, from its making until stop()
// or its end: how a test watches the product (a sheet opening, a sound
// starting, a sync asked for) without a hook in the product's code.
class SignalWatch
{
public:
    template<typename Sender, typename Signal, typename Function>
    SignalWatch(const Sender *sender, Signal signal, Function seen)
    {
        QObject::connect(sender, signal, m_listening.get(), std::move(seen));
    }

    void stop() { m_listening.reset(); }

private:
    std::unique_ptr<QObject> m_listening = std::make_unique<QObject>();
};
