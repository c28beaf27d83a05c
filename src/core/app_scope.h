#pragma once

#include <functional>

class QObject;

// The owner of the objects that live as long as the application but must go
// before the application object does: anything holding a thread, a socket or
// a reply (sound players, the push hub, network managers, the crash
// reporter). main() and each test main keep one on the stack, made right
// after the application object, so it is destroyed first; its children go
// with it, then the deferred deletes they left behind are run while the
// event machinery still exists. Without that, a sound player destroyed after
// the application waits for ever on its loader thread and the process never
// ends.
class AppScope
{
public:
    AppScope();
    ~AppScope();
    AppScope(const AppScope &) = delete;
    AppScope &operator=(const AppScope &) = delete;

    // The parent for such objects, or nullptr outside any scope (an object
    // made then is left to the process's end and never destroyed).
    static QObject *object();

    // Runs the deferred deletes posted so far (and those they post).
    static void drainDeferredDeletes();

    // A step run when the scope ends, before its objects go (in the order
    // added; the event loop has stopped, the application still exists).
    static void atEnd(std::function<void()> step);
};
