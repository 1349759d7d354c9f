#include "X11Backend.h"

namespace zel::platform {

Timer* X11Backend::scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) {
    collectGarbage();
    return timers_.schedule(intervalSeconds, std::move(action));
}

void X11Backend::invalidate(Timer* timer) {
    timers_.invalidate(timer);
    collectGarbage();
}

void X11Backend::tick(X11Timer& timer) {
    if (timer.dead)
        return;
    timer.due = X11Timer::Clock::now() + timer.interval;
    CalloutScope scope(*this);
    dispatchEvents(); // hosts that never signal the descriptor still get events handled
    runTimer(&timer);
}

void X11Backend::runTimer(X11Timer* timer) {
    if (!timer->dead && timer->action) {
        auto action = timer->action; // it may invalidate its own timer
        action();
    }
    paintDirty();
    x_->flush();
}

// For a popup menu's loop, which holds the host's run loop up meanwhile.
void X11Backend::runDueTimers() {
    for (X11Timer* t : timers_.takeDue(X11Timer::Clock::now()))
        runTimer(t); // records are not freed while a callout runs
}

// From outside every callout: nothing holds an invalidated timer any more.
void X11Backend::collectGarbage() {
    if (inCallout())
        return;
    timers_.unregisterInvalidated();
    updateEventSources();
    timers_.freeInvalidated();
}

} // namespace zel::platform
