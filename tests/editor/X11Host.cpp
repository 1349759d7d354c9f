/*
 * Lets a plug-in's event and timer handlers run on the test's poll loop, and makes, moves and
 * lists X11 windows for the tests. Each registration becomes an entry that the poll loop calls and
 * that passes the call on to the plug-in's handler. An entry unregistered while the loop runs
 * moves to retired_, which runUntil empties once the loop has returned. settle builds on this by
 * counting the calls each timer entry has passed on.
 */
#include "X11Host.h"

#include <algorithm>
#include <cstdlib>

using namespace Steinberg;

namespace trv::vst3::test {

// What events and timers have in common, so that one enter and one unregister serve both lists.
// key() is the handler's address and identifies the entry; ticks counts the calls passed on, which
// settle reads for timers.
struct X11Host::Entry {
    virtual ~Entry() = default;
    virtual const FUnknown* key() const = 0;
    virtual void enter(TestRunLoop& loop) = 0;
    virtual void leave(TestRunLoop& loop) = 0;
    long ticks = 0;
};

struct X11Host::EventEntry final : Entry, zel::platform::FileDescriptorHandler {
    EventEntry(Linux::IEventHandler* h, Linux::FileDescriptor fd) : handler(h), fd(fd) {}
    const FUnknown* key() const override { return handler.get(); }
    // The poll loop gets the entry itself, not the plug-in's handler, so the entry must stay alive
    // for as long as the loop may call it.
    void enter(TestRunLoop& loop) override { loop.registerFileDescriptor(this, fd); }
    void leave(TestRunLoop& loop) override { loop.unregisterFileDescriptor(this); }
    void onFileDescriptorReady(int ready) override {
        ++ticks;
        handler->onFDIsSet(ready);
    }
    IPtr<Linux::IEventHandler> handler;
    Linux::FileDescriptor fd;
};

struct X11Host::TimerEntry final : Entry, zel::platform::TimerHandler {
    TimerEntry(Linux::ITimerHandler* h, Linux::TimerInterval ms) : handler(h), ms(ms) {}
    const FUnknown* key() const override { return handler.get(); }
    void enter(TestRunLoop& loop) override { loop.registerTimer(this, ms); }
    void leave(TestRunLoop& loop) override { loop.unregisterTimer(this); }
    void onTimer() override {
        // Counted before the call, so a timer that unregisters itself inside onTimer has this
        // firing included.
        ++ticks;
        handler->onTimer();
    }
    IPtr<Linux::ITimerHandler> handler;
    Linux::TimerInterval ms;
};

X11Host::X11Host(TestRunLoop& loop) : loop_(loop) {}

X11Host::~X11Host() {
    // The poll loop is only referenced here and must outlive the host; whatever the plug-in left
    // registered is taken out before the entries are destroyed.
    for (auto* entries : {&events_, &timers_})
        for (auto& entry : *entries)
            entry->leave(loop_);
}

namespace {

template <typename Entries> bool holds(const Entries& entries, const FUnknown* handler) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return e->key() == handler; });
}

} // namespace

tresult PLUGIN_API X11Host::registerEventHandler(Linux::IEventHandler* handler,
                                                 Linux::FileDescriptor fd) {
    // The handler alone is the key, so registering it again for another descriptor is refused too.
    return enter(events_, std::make_unique<EventEntry>(handler, fd)) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API X11Host::registerTimer(Linux::ITimerHandler* handler,
                                          Linux::TimerInterval milliseconds) {
    return enter(timers_, std::make_unique<TimerEntry>(handler, milliseconds)) ? kResultOk
                                                                               : kInvalidArgument;
}

tresult PLUGIN_API X11Host::unregisterEventHandler(Linux::IEventHandler* handler) {
    return unregister(events_, handler) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API X11Host::unregisterTimer(Linux::ITimerHandler* handler) {
    return unregister(timers_, handler) ? kResultOk : kInvalidArgument;
}

bool X11Host::enter(std::vector<std::unique_ptr<Entry>>& entries, std::unique_ptr<Entry> entry) {
    // On refusal the new entry dies with the parameter, which drops its reference to the handler;
    // the poll loop has not seen it.
    if (!entry->key() || holds(entries, entry->key())) {
        ++mistakes_;
        return false;
    }
    entry->enter(loop_);
    // Growing the vector moves only the unique_ptrs, so the address the poll loop holds stays
    // valid.
    entries.push_back(std::move(entry));
    return true;
}

bool X11Host::unregister(std::vector<std::unique_ptr<Entry>>& entries, FUnknown* handler) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e->key() == handler; });
    // A null handler ends here as well, since enter lets none into the lists.
    if (it == entries.end()) {
        ++mistakes_;
        return false;
    }
    // Moved out before the erase, which would otherwise destroy the entry that leave still needs.
    std::unique_ptr<Entry> entry = std::move(*it);
    entries.erase(it);
    entry->leave(loop_);
    if (running_)
        retired_.push_back(std::move(entry));
    return true;
}

bool X11Host::runUntil(const std::function<bool()>& done, double seconds) {
    // Calls must not nest: running_ is a plain flag, and the end of an inner call would empty
    // retired_ while the outer round could still call those entries.
    running_ = true;
    const bool result = loop_.runUntil(done, seconds);
    running_ = false;
    retired_.clear();
    return result;
}

bool X11Host::settle(double seconds) {
    std::vector<std::pair<const Entry*, long>> start;
    for (const auto& t : timers_)
        start.emplace_back(t.get(), t->ticks);
    // A timer that stood at 7 ticks is waited for until it reaches 9. Timers registered later are
    // not waited for, and with no timers the condition holds at once.
    return runUntil(
        [&] {
            // A timer unregistered meanwhile no longer counts. Reading its ticks is still valid
            // because retired_ keeps the entry until the run ends, which also stops a new timer
            // from taking its address.
            for (const auto& [entry, ticks] : start)
                if (entry->ticks < ticks + 2 &&
                    std::any_of(timers_.begin(), timers_.end(),
                                [&](const auto& t) { return t.get() == entry; }))
                    return false;
            return true;
        },
        seconds);
}

xcb_window_t createHostWindow(XTestInput& input, int x, int y, int width, int height,
                              xcb_window_t parent) {
    xcb_connection_t* c = input.connection();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {input.screen()->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent ? parent : input.screen()->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, input.screen()->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(c, window);
    input.sync();
    return window;
}

void moveHostWindow(XTestInput& input, xcb_window_t window, int x, int y) {
    // The values must follow the order of the mask bits, x before y; a negative position keeps its
    // two's complement bits.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(input.connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    input.sync();
}

std::vector<xcb_window_t> childWindows(XTestInput& input, xcb_window_t window) {
    xcb_connection_t* c = input.connection();
    std::vector<xcb_window_t> children;
    // Without a reply, as for a window already destroyed, the list stays empty and the error is
    // dropped.
    if (xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        // The children lie inside the reply, so they are copied before it is freed.
        children.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return children;
}

} // namespace trv::vst3::test
