/*
 * Runs a view tree without a screen: hosts are painted into image surfaces, events are handed in
 * by the caller, and time moves only when advanceClock is called. display repaints the marked
 * views and returns an image, while sendEvent picks a view and calls its delegate. Delegates,
 * timer actions and the menu chooser may change the tree or the timers while they run, so those
 * calls sit inside a CalloutScope, state is copied or checked again around them, and dead timers
 * are freed only when no callout is running.
 */
#include "zel/platform/HeadlessViewService.h"
#include "ContextRecord.h"
#include "ImageRecord.h"
#include "ViewTree.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zel::platform {

namespace {

// A repeating timer on the simulated clock. An empty action marks it as dead: advanceClock passes
// over it and purgeTimers frees it.
struct HeadlessTimer final : Timer {
    HeadlessTimer(double interval, double due, std::function<void()> action)
        : interval(interval), due(due), action(std::move(action)) {}
    double interval = 0;
    double due = 0;
    std::function<void()> action;
};

class HeadlessBackend final : public ViewTree, public HeadlessViewService {
public:
    View* createHostView(Size size) override {
        Window* window = createWindow();
        View* host = makeHostView(Rect{{0, 0}, size}, window);
        // Remembered so that viewReleasing can retire the window along with its host.
        windows_[host] = window;
        return host;
    }

    void takeOutOfWindow(View* host) override {
        if (live(host) && host->isHost)
            leaveWindow(host);
    }

    Image* display(View* host) override {
        if (!live(host) || !host->isHost)
            return nullptr;
        CalloutScope scope(*this);
        // Rounded to whole pixels and at least 1, so an empty frame still gets a surface: a width
        // of 0.3 gives 1, and 99.5 gives 100.
        const int width = std::max(1, static_cast<int>(std::lround(host->frame.size.width)));
        const int height = std::max(1, static_cast<int>(std::lround(host->frame.size.height)));
        SurfaceHandle& surface = surfaces_[host];
        if (surface && (cairo_image_surface_get_width(surface.get()) != width ||
                        cairo_image_surface_get_height(surface.get()) != height))
            surface.reset();
        if (!surface) {
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
            // A new surface holds none of the earlier drawing, so every view must be painted
            // again, not just the marked ones.
            markTree(host);
        }
        // A draw may release the host, and the surface with it.
        const SurfaceHandle target = shareSurface(surface.get());
        paintTree(target.get(), host, host, false);
        return live(host) ? createImageFromSurface(target.get()) : nullptr;
    }

    void sendEvent(View* host, const Event& event) override {
        if (!live(host) || !host->isHost)
            return;
        CalloutScope scope(*this);
        View* target = nullptr;
        switch (event.type) {
        case EventType::mouseDown:
        case EventType::scrollWheel:
            target = hitTest(host, event.locationInWindow);
            if (event.type == EventType::mouseDown)
                pressed_ = target;
            break;
        case EventType::mouseDragged:
        case EventType::mouseUp:
            // A drag or release goes to the view that took the press, even when the pointer has
            // left it. If that view is gone, the one under the pointer gets the event.
            target = live(pressed_) ? pressed_ : hitTest(host, event.locationInWindow);
            if (event.type == EventType::mouseUp)
                pressed_ = nullptr;
            break;
        case EventType::keyDown:
            // Keys follow the window's first responder, not the pointer; without one the event is
            // recorded for passedKeys.
            target = host->hostWindow ? host->hostWindow->firstResponder : nullptr;
            if (!target) {
                passed_.push_back(event);
                return;
            }
            break;
        }
        if (!target || !target->delegate)
            return;
        ViewDelegate* d = target->delegate;
        switch (event.type) {
        case EventType::mouseDown:
            d->mouseDown(event);
            break;
        case EventType::mouseDragged:
            d->mouseDragged(event);
            break;
        case EventType::mouseUp:
            d->mouseUp(event);
            break;
        case EventType::scrollWheel:
            d->scrollWheel(event);
            break;
        case EventType::keyDown:
            d->keyDown(event);
            break;
        }
    }

    void passKeyDown(View*, const Event& event) override { passed_.push_back(event); }
    std::vector<Event> passedKeys() const override { return passed_; }

    Timer* scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) override {
        // The floor of 1 ms makes each firing move the timer's due time forward. With an interval
        // of 0, the loop in advanceClock would never run out of due timers.
        const double interval =
            std::isfinite(intervalSeconds) ? std::max(intervalSeconds, 0.001) : 0.001;
        // Held by pointer so that the handle returned here stays valid when the vector grows.
        timers_.push_back(
            std::make_unique<HeadlessTimer>(interval, now_ + interval, std::move(action)));
        return timers_.back().get();
    }

    void invalidate(Timer* timer) override {
        for (auto& t : timers_)
            if (t.get() == timer)
                t->action = nullptr; // freed once no callout (a tick perhaps) is running
        if (!inCallout())
            purgeTimers();
    }

    void advanceClock(double seconds) override {
        const double until = now_ + (std::isfinite(seconds) && seconds > 0 ? seconds : 0);
        CalloutScope scope(*this);
        // Fires due timers in time order, searching afresh each round because an action may add or
        // invalidate timers; on a tie the one scheduled first goes first. From 0 with an interval
        // of 0.5, advancing by 1.2 fires at 0.5 and 1.0, then leaves the clock at 1.2 and the
        // timer due at 1.5.
        for (;;) {
            HeadlessTimer* next = nullptr;
            for (auto& t : timers_)
                if (t->action && t->due <= until && (!next || t->due < next->due))
                    next = t.get();
            if (!next)
                break;
            // Set before the action runs, so that clock() called from it gives the firing time and
            // a timer it schedules counts from there.
            now_ = next->due;
            next->due += next->interval;
            auto action = next->action; // the action may invalidate its own timer
            action();
        }
        now_ = until;
    }

    double clock() const override { return now_; }

    void postNotification(Notification name, const Window* window) override { post(name, window); }

    void setMenuChooser(MenuChooser chooser) override { chooser_ = std::move(chooser); }

    bool popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) override {
        if (!menu || !live(view) || !chooser_)
            return false;
        CalloutScope scope(*this);
        std::vector<MenuItem> items; // the chooser may release the menu
        for (const MenuItemRecord& r : menu->items)
            items.push_back(MenuItem{r.title, r.tag, r.checked});
        const MenuChooser chooser = chooser_; // it may replace itself
        const int index = chooser(items, location);
        // An index outside the copied items means no choice: chosenTag is left as it was.
        if (index < 0 || index >= static_cast<int>(items.size()))
            return false;
        if (chosenTag)
            *chosenTag = items[index].tag;
        return true;
    }

protected:
    void viewReleasing(View* view) override {
        if (auto w = windows_.find(view); w != windows_.end()) {
            retire(w->second);
            windows_.erase(w);
            // The view must not keep a pointer to the window just retired.
            view->hostWindow = nullptr;
        }
    }

    void calloutsEnded() override { purgeTimers(); }

private:
    void markTree(View* view) {
        view->needsDisplay = true;
        for (View* child : view->subviews)
            markTree(child);
    }

    // Parents before children; a redrawn view has the views in front of it redrawn too. A
    // draw may release or move any view: only what is still in the host's tree goes on.
    void paintTree(cairo_surface_t* surface, View* host, View* view, bool parentDrawn) {
        const bool draw = parentDrawn || view->needsDisplay;
        const bool drawn = draw && view->delegate;
        // Cleared before drawing, so a view that marks itself again while it draws stays marked
        // for the next display.
        view->needsDisplay = false;
        if (drawn) {
            // The surface covers the whole host, so the origin is moved to the view's place in it
            // and drawing is clipped to the view's own size.
            const Point origin = offsetInRoot(view);
            const CairoHandle cr(cairo_create(surface));
            cairo_translate(cr.get(), origin.x, origin.y);
            cairo_rectangle(cr.get(), 0, 0, view->frame.size.width, view->frame.size.height);
            cairo_clip(cr.get());
            Context* context =
                createContextForCairo(cr.get(), static_cast<int>(view->frame.size.width),
                                      static_cast<int>(view->frame.size.height));
            drawView(view, context);
            platform::release(context);
        }
        // Copied because drawing a child may change the list being walked.
        const std::vector<View*> children = view->subviews;
        // inTree comes first, since an earlier draw may have released the child and its superview
        // could then not be read. drawn is passed on rather than draw: a view without a delegate
        // paints nothing over its children, so they need no repaint on its account.
        for (View* child : children)
            if (inTree(host, child) && child->superview == view)
                paintTree(surface, host, child, drawn);
    }

    void purgeTimers() {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [](const auto& t) { return !t->action; }),
                      timers_.end());
    }

    std::map<View*, Window*> windows_;
    std::vector<std::unique_ptr<HeadlessTimer>> timers_;
    // Key events that no view took, oldest first; they pile up for the life of the backend.
    std::vector<Event> passed_;
    MenuChooser chooser_;
    // Simulated seconds since creation; advanceClock alone moves it, and never backwards by its
    // argument, as negative or non-finite steps count as 0.
    double now_ = 0;
};

} // namespace

std::unique_ptr<HeadlessViewService> HeadlessViewService::create() {
    return std::make_unique<HeadlessBackend>();
}

} // namespace zel::platform
