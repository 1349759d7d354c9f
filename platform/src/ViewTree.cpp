/*
 * Keeps the records of views and windows, the links between views, each window's first responder
 * and the observers of notifications. A view belongs to the window of the host at the root of its
 * chain, so linking or cutting a subtree can change the window of all its views at once, which
 * notifyMoved tells their delegates. Delegates and observer blocks are called inside a
 * CalloutScope, since they may release what is being worked on. While a scope is open, released
 * records and removed observers are only set aside; they go when the outermost one ends.
 */
#include "ViewTree.h"

#include <algorithm>

namespace zel::platform {

bool ViewService::isMainThread() const {
    return std::this_thread::get_id() == maker_;
}

// Nothing is deleted twice: a record leaves its set before it enters a released list.
ViewTree::~ViewTree() {
    for (const View* v : views_)
        delete v;
    for (Window* w : windows_)
        delete w;
    freeReleased();
}

ViewTree::CalloutScope::~CalloutScope() {
    tree_.endCallout();
}

void ViewTree::endCallout() {
    // Runs while the count is still 1, so a scope opened from within it nests and cannot free
    // anything early.
    if (callouts_ == 1)
        calloutsEnded();
    if (--callouts_ == 0) {
        freeReleased();
        dropRemovedObservers();
    }
}

void ViewTree::freeReleased() {
    for (View* v : releasedViews_)
        delete v;
    releasedViews_.clear();
    for (Window* w : releasedWindows_)
        delete w;
    releasedWindows_.clear();
}

Window* ViewTree::createWindow() {
    Window* window = new Window();
    windows_.insert(window);
    return window;
}

// Leaving the set comes first, so retiring a window a second time does nothing.
void ViewTree::retire(Window* window) {
    if (!windows_.erase(window))
        return;
    window->firstResponder = nullptr;
    if (callouts_)
        releasedWindows_.push_back(window);
    else
        delete window;
}

View* ViewTree::createView(Rect frame, ViewDelegate* delegate) {
    View* view = new View();
    view->frame = frame;
    view->delegate = delegate;
    views_.insert(view);
    return view;
}

View* ViewTree::makeHostView(Rect frame, Window* window) {
    View* view = createView(frame, nullptr);
    view->isHost = true;
    view->hostWindow = window;
    return view;
}

// The window is cut off before the delegates hear of it, so they already find the view without
// one.
void ViewTree::leaveWindow(View* host) {
    if (!host->hostWindow)
        return;
    host->hostWindow->firstResponder = nullptr;
    host->hostWindow = nullptr;
    notifyMoved(host);
}

void ViewTree::release(View* view) {
    if (!live(view))
        return;
    // Has to come before the children are unlinked: the search climbs from the first responder
    // through the superview links, and would miss this view once they are cut.
    for (Window* w : {window(view), view->hostWindow})
        dropFirstResponder(w, view);
    // The children are not released; each becomes the root of a tree of its own.
    for (View* child : view->subviews) {
        child->superview = nullptr;
        viewDetached(child);
    }
    if (pressed_ == view)
        pressed_ = nullptr;
    surfaces_.erase(view); // before the backend takes away what it shows on
    viewReleasing(view);
    if (view->superview) {
        auto& siblings = view->superview->subviews;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    }
    views_.erase(view);
    // With no callout running nobody up the stack can hold the record, so it is deleted at once.
    if (!callouts_) {
        delete view;
        return;
    }
    // Whoever still holds the record finds it empty: no delegate, no tree.
    view->superview = nullptr;
    view->subviews.clear();
    view->delegate = nullptr;
    view->hostWindow = nullptr;
    view->needsDisplay = false;
    releasedViews_.push_back(view);
}

// Only looks the address up and never follows it, so a pointer of another kind may be passed.
bool ViewTree::isView(const void* object) const {
    return object && views_.count(static_cast<const View*>(object)) != 0;
}

void ViewTree::addSubview(View* parent, View* child) {
    if (!live(parent) || !live(child) || parent == child)
        return;
    for (View* up = parent; up; up = up->superview)
        if (up == child)
            return; // a view cannot go inside its own subtree
    const Window* before = window(child);
    if (child->superview)
        removeFromSuperview(child);
    parent->subviews.push_back(child);
    child->superview = parent;
    viewAttached(child);
    if (window(child) != before)
        notifyMoved(child);
}

void ViewTree::removeFromSuperview(View* view) {
    if (!live(view) || !view->superview)
        return;
    // Read before the unlinking, after which the root, and with it the window, is a different one.
    Window* before = window(view);
    auto& siblings = view->superview->subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    dropFirstResponder(before, view);
    view->superview = nullptr;
    viewDetached(view);
    if (before)
        notifyMoved(view);
}

// Clears the first responder when it is `top` or lies anywhere below it.
void ViewTree::dropFirstResponder(Window* w, const View* top) {
    for (View* v = w ? w->firstResponder : nullptr; v; v = v->superview)
        if (v == top) {
            w->firstResponder = nullptr;
            return;
        }
}

View* ViewTree::superview(const View* view) const {
    return live(view) ? view->superview : nullptr;
}

// `top` must be the root itself; an ancestor further down the chain gives false.
bool ViewTree::inTree(const View* top, const View* view) const {
    return live(top) && live(view) && root(view) == top;
}

View* ViewTree::root(const View* view) const {
    const View* v = view;
    while (v->superview)
        v = v->superview;
    return const_cast<View*>(v);
}

Window* ViewTree::window(const View* view) const {
    if (!live(view))
        return nullptr;
    return root(view)->hostWindow;
}

Rect ViewTree::bounds(const View* view) const {
    return live(view) ? Rect{{0, 0}, view->frame.size} : Rect{};
}

Rect ViewTree::frame(const View* view) const {
    return live(view) ? view->frame : Rect{};
}

void ViewTree::setFrame(View* view, Rect frame) {
    if (!live(view))
        return;
    view->frame = frame;
    frameChanged(view);
}

void ViewTree::setNeedsDisplay(View* view) {
    if (!live(view))
        return;
    view->needsDisplay = true;
    displayRequested(view);
}

// Adds up the frame origins but leaves out the root's own: a view at (10, 5) in one at (100, 50)
// under the root gives (110, 55).
Point ViewTree::offsetInRoot(const View* view) const {
    Point p;
    for (const View* v = view; v && v->superview; v = v->superview) {
        p.x += v->frame.origin.x;
        p.y += v->frame.origin.y;
    }
    return p;
}

Point ViewTree::convertFromWindow(const View* view, Point point) const {
    return convertPoint(point, nullptr, view);
}

// Goes by way of the root's coordinates. A null view on either side stands for those, which is how
// convertFromWindow uses it. The two views are expected to share a root, as the offsets are not
// related otherwise.
Point ViewTree::convertPoint(Point point, const View* from, const View* to) const {
    if (live(from)) {
        const Point o = offsetInRoot(from);
        point = Point{point.x + o.x, point.y + o.y};
    }
    if (live(to)) {
        const Point o = offsetInRoot(to);
        point = Point{point.x - o.x, point.y - o.y};
    }
    return point;
}

std::vector<View*> ViewTree::hostTreesInOrder() const {
    std::vector<View*> order;
    for (const View* v : views_)
        if (v->isHost)
            order.push_back(const_cast<View*>(v));
    // The list grows while it is walked, which puts each view after its superview.
    for (std::size_t i = 0; i < order.size(); ++i)
        order.insert(order.end(), order[i]->subviews.begin(), order[i]->subviews.end());
    return order;
}

// Searches from the last subview back, so the later of two overlapping siblings wins. Right and
// bottom edges are outside: a frame from 10 with width 30 takes x = 10 but not 40. The point is
// made relative to each subview on the way down, and `top` itself is returned when no subview
// contains it.
View* ViewTree::hitTest(View* top, Point point) const {
    for (auto it = top->subviews.rbegin(); it != top->subviews.rend(); ++it) {
        const Rect& f = (*it)->frame;
        if (point.x >= f.origin.x && point.y >= f.origin.y && point.x < f.origin.x + f.size.width &&
            point.y < f.origin.y + f.size.height)
            return hitTest(*it, Point{point.x - f.origin.x, point.y - f.origin.y});
    }
    return top;
}

void ViewTree::notifyMoved(View* top) {
    CalloutScope scope(*this);
    // The subtree is listed before any delegate runs, because a delegate may rearrange it. The
    // open scope keeps released records allocated, so no new view can take over an address still
    // in the list.
    std::vector<View*> order{top};
    for (std::size_t i = 0; i < order.size(); ++i)
        order.insert(order.end(), order[i]->subviews.begin(), order[i]->subviews.end());
    for (View* v : order)
        if (live(v) && v->delegate)
            v->delegate->movedToWindow();
}

void ViewTree::drawView(View* view, Context* context) {
    // Cleared before drawing, so a request made during the draw is kept for the next one.
    view->needsDisplay = false;
    if (!view->delegate)
        return;
    CalloutScope scope(*this);
    // Saved and put back because a draw may start another one inside it.
    Context* outer = drawing_;
    drawing_ = context;
    view->delegate->draw(context);
    drawing_ = outer;
}

bool ViewTree::acceptsFirstResponder(const Window* w, const View* view) const {
    return live(view) && window(view) == w && view->delegate &&
           view->delegate->acceptsFirstResponder();
}

// A refusal to resign leaves everything as it was. Once the current view has resigned, a refusal
// by the new one leaves the window with no first responder and returns false; a null `view` just
// clears it and succeeds.
bool ViewTree::passFirstResponder(Window* w, View* view) {
    CalloutScope scope(*this);
    View* current = w->firstResponder;
    if (current && current->delegate && !current->delegate->resignFirstResponder())
        return false;
    w->firstResponder = nullptr;
    // Either call may release the view or take it out of the window (or the window away).
    auto stillIn = [&] {
        return live(view) && view->delegate && window(view) == w;
    };
    if (view && stillIn() && view->delegate->becomeFirstResponder() && stillIn())
        w->firstResponder = view;
    return view == nullptr || w->firstResponder == view;
}

bool ViewTree::makeFirstResponder(Window* w, View* view) {
    if (!w)
        return false;
    // Keeps the window's record allocated for the reads after passFirstResponder, even if a
    // delegate retires it.
    CalloutScope scope(*this);
    if (view && !acceptsFirstResponder(w, view))
        return false;
    View* current = w->firstResponder;
    if (current == view)
        return true;
    const bool done = passFirstResponder(w, view);
    // Compares the outcome, not `done`: the focus has also changed when the old view resigned and
    // the new one refused.
    if (w->firstResponder != current)
        focusChanged(w, w->firstResponder);
    return done;
}

View* ViewTree::firstResponder(const Window* w) const {
    return w ? w->firstResponder : nullptr;
}

// The tree owns the token, and its address holds while the list grows, as each is allocated
// separately.
ObserverToken* ViewTree::addObserver(Notification name, const Window* object,
                                     std::function<void()> block) {
    observers_.push_back(
        std::make_unique<ObserverToken>(ObserverToken{name, object, std::move(block)}));
    return observers_.back().get();
}

void ViewTree::removeObserver(ObserverToken* token) {
    for (auto& o : observers_)
        if (o.get() == token)
            o->block = nullptr; // dropped after any delivery in progress
    if (!callouts_)
        dropRemovedObservers();
}

// Not while a post may be going through the list.
void ViewTree::dropRemovedObservers() {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const auto& o) { return !o->block; }),
                     observers_.end());
}

void ViewTree::post(Notification name, const Window* w) {
    CalloutScope scope(*this);
    // Goes by index because a block may add observers and move the vector's storage; those added
    // are reached by this same post. Nothing is erased meanwhile, so no index shifts.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        ObserverToken* o = observers_[i].get();
        if (o->block && o->name == name && (!o->object || o->object == w)) {
            auto block = o->block; // the block may remove its own observer
            block();
        }
    }
}

Menu* ViewTree::createMenu() {
    return new Menu();
}

void ViewTree::addMenuItem(Menu* menu, const std::u16string& title, std::int64_t tag,
                           bool checked) {
    if (menu)
        menu->items.push_back(MenuItemRecord{title, tag, checked});
}

// Menus are in none of the tree's sets, so one that is never released here is not freed with the
// tree.
void ViewTree::release(Menu* menu) {
    delete menu;
}

} // namespace zel::platform
