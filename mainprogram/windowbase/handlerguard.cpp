#include "mainprogram/windowbase/handlerguard.h"

#include "platform/desktop/application.h"

#include <QThread>

namespace {

// The event-loop level of the innermost guarded handler running; -1 when
// none runs.
thread_local int GuardedLoopLevel = -1;

} // namespace

void RunGuarded(const std::function<void()> &handler)
{
    const int level = QThread::currentThread()->loopLevel();
    if (level == GuardedLoopLevel) {
        handler();
        return;
    }
    const int outer = GuardedLoopLevel;
    GuardedLoopLevel = level;
    try {
        handler();
    } catch (...) {
        GuardedLoopLevel = outer;
        rtl::Application::handleCurrentException();
        return;
    }
    GuardedLoopLevel = outer;
}
