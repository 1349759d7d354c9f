#pragma once

#include "RecordingHandler.h"
#include "X11Fixture.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trv::vst3::test {

// A host's editor frame and run loop in one object, as Linux hosts offer them, on the test's
// poll loop. Every handler the plug-in registers is held by a counted reference for as long as
// the poll loop may call it: an unregistered entry leaves the poll loop at once but is dropped
// only when no round is under way, because a round calls timers from a list taken before its
// first call (so a handler unregistered meanwhile may still be called, as by some hosts).
class X11Host final : public Steinberg::FObject,
                      public Steinberg::IPlugFrame,
                      public Steinberg::Linux::IRunLoop {
public:
    using tresult = Steinberg::tresult;

    explicit X11Host(TestRunLoop& loop);
    ~X11Host() override;

    // This host keeps its windows' size, unless a test handles the request in `resize`.
    tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override {
        return resize ? resize(view, rect) : Steinberg::kResultFalse;
    }
    std::function<tresult(Steinberg::IPlugView*, Steinberg::ViewRect*)> resize;

    tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Runs the poll loop until `done` or `seconds` passed; returns done().
    bool runUntil(const std::function<bool()>& done, double seconds = 5);
    // Runs until every timer registered now has fired twice: what they repaint is painted.
    bool settle(double seconds = 5);

    // Handlers and timers the plug-in has registered and not unregistered.
    std::size_t handlerCount() const { return events_.size(); }
    std::size_t timerCount() const { return timers_.size(); }
    // Handlers still referenced, registered or waiting for the end of a round.
    std::size_t heldCount() const { return events_.size() + timers_.size() + retired_.size(); }
    // Registrations of a handler already registered, unregistrations of one that is not.
    int mistakes() const { return mistakes_; }

    OBJ_METHODS(X11Host, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IPlugFrame)
    DEF_INTERFACE(Steinberg::Linux::IRunLoop)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    struct Entry;
    struct EventEntry;
    struct TimerEntry;
    // Puts a new entry into `entries` and into the poll loop; false for a handler already there.
    bool enter(std::vector<std::unique_ptr<Entry>>& entries, std::unique_ptr<Entry> entry);
    // Takes the entry of `handler` out of `entries` and out of the poll loop.
    bool unregister(std::vector<std::unique_ptr<Entry>>& entries, Steinberg::FUnknown* handler);

    TestRunLoop& loop_;
    std::vector<std::unique_ptr<Entry>> events_;
    std::vector<std::unique_ptr<Entry>> timers_;
    std::vector<std::unique_ptr<Entry>> retired_;
    bool running_ = false;
    int mistakes_ = 0;
};

// A window of the host at (x, y) in `parent` (0: a top-level window), white where nothing
// covers it, mapped.
xcb_window_t createHostWindow(XTestInput& input, int x, int y, int width, int height,
                              xcb_window_t parent = 0);
void moveHostWindow(XTestInput& input, xcb_window_t window, int x, int y);
// The child windows of `window`, bottom first.
std::vector<xcb_window_t> childWindows(XTestInput& input, xcb_window_t window);

} // namespace trv::vst3::test
