#pragma once

#include "CairoHandle.h"
#include "KeptStore.h"
#include "zel/platform/ViewService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zel::platform {

struct View {
    Rect frame;
    View* superview = nullptr;
    std::vector<View*> subviews;
    ViewDelegate* delegate = nullptr;
    Window* hostWindow = nullptr; // set on a host view while it is in its window
    bool isHost = false;
    bool needsDisplay = false;
};

struct Window {
    View* firstResponder = nullptr;
};

// Each backend's timers derive from this one type, so that a timer pointer means the same
// everywhere in the process.
struct Timer {
    virtual ~Timer() = default;
};

struct ObserverToken {
    Notification name;
    const Window* object;
    std::function<void()> block;
};

struct MenuItemRecord {
    std::u16string title;
    std::int64_t tag;
    bool checked;
};

struct Menu {
    std::vector<MenuItemRecord> items;
};

// The bookkeeping both backends share: the view tree, geometry, first responders, windows,
// the pressed view, the views' surfaces, notification observers and menu records. Backends
// add drawing, events and timers.
//
// Any callback may release any view, its own included. A released view is out of views_ at
// once (live() is false, no callback reaches it, it is nobody's first responder, its surface
// is gone) but its record is freed only when no callout is in progress, so a View* or
// Window* that a loop holds across a callback stays readable, and no new view takes its
// address meanwhile. Whatever else must wait for the end of every callout (removed
// observers, a backend's invalidated timers) waits for the same scope.
class ViewTree : public virtual ViewService {
public:
    ~ViewTree() override;

    View* createView(Rect frame, ViewDelegate* delegate) override;
    void release(View* view) override;
    bool isView(const void* object) const override;
    void addSubview(View* parent, View* child) override;
    void removeFromSuperview(View* view) override;
    View* superview(const View* view) const override;
    Window* window(const View* view) const override;
    Rect bounds(const View* view) const override;
    Rect frame(const View* view) const override;
    void setFrame(View* view, Rect frame) override;
    void setNeedsDisplay(View* view) override;
    Point convertFromWindow(const View* view, Point point) const override;
    Point convertPoint(Point point, const View* from, const View* to) const override;
    bool makeFirstResponder(Window* window, View* view) override;
    View* firstResponder(const Window* window) const override;
    Context* currentContext() const override { return drawing_; }
    ObserverToken* addObserver(Notification name, const Window* object,
                               std::function<void()> block) override;
    void removeObserver(ObserverToken* token) override;
    Menu* createMenu() override;
    void addMenuItem(Menu* menu, const std::u16string& title, std::int64_t tag,
                     bool checked) override;
    void release(Menu* menu) override;

    // Runs every observer of `name` that listens to `window` (or to any window).
    void post(Notification name, const Window* window);

protected:
    // Held by every entry point that calls out (to delegates, observers, timers, a menu's
    // chooser). When the outermost scope ends, the backend's calloutsEnded runs, then the
    // records released meanwhile are freed and removed observers dropped.
    class CalloutScope {
    public:
        explicit CalloutScope(ViewTree& tree) : tree_(tree) { ++tree_.callouts_; }
        ~CalloutScope();
        CalloutScope(const CalloutScope&) = delete;
        CalloutScope& operator=(const CalloutScope&) = delete;

    private:
        ViewTree& tree_;
    };

    bool live(const View* view) const { return view && views_.count(view) != 0; }
    // Whether a callout is in progress: what may only be done outside every callout waits
    // for calloutsEnded.
    bool inCallout() const { return callouts_ != 0; }
    // Whether `view` is live and in the tree whose topmost view is `top`.
    bool inTree(const View* top, const View* view) const;
    // A window record, freed by retire or with the tree.
    Window* createWindow();
    // Frees a window (its first responder gone), once no callout is in progress.
    void retire(Window* window);
    // Drops `w`'s first responder (without asking it) when it is `top` or inside it.
    void dropFirstResponder(Window* w, const View* top);
    View* makeHostView(Rect frame, Window* window);
    // The host took its view out of its window: the window's first responder goes (unasked)
    // and the views hear of it.
    void leaveWindow(View* host);
    // The topmost view of the tree holding `view`.
    View* root(const View* view) const;
    // The view's top-left corner in the coordinates of the root of its tree.
    Point offsetInRoot(const View* view) const;
    // Every host view's tree, host views first, parents before children.
    std::vector<View*> hostTreesInOrder() const;
    // The frontmost, deepest view under a point given in `root`'s coordinates.
    View* hitTest(View* root, Point point) const;
    // Calls movedToWindow on the views of the subtree, parent first; survives releases.
    void notifyMoved(View* top);
    // Draws one view through its delegate with `context` as the current context.
    void drawView(View* view, Context* context);
    // Whether `view` is a view of `w` that takes the first responder's part.
    bool acceptsFirstResponder(const Window* w, const View* view) const;
    // Resigns `w`'s first responder, then lets `view` (or nobody) become it, with the
    // checks of makeFirstResponder done; leaves the platform's focus alone. False when a
    // view refused.
    bool passFirstResponder(Window* w, View* view);

    // Backend hooks. viewDetached also comes for each subview of a view being released.
    virtual void viewAttached(View* view) { (void)view; }
    virtual void viewDetached(View* view) { (void)view; }
    virtual void viewReleasing(View* view) { (void)view; }
    virtual void frameChanged(View* view) { (void)view; }
    virtual void displayRequested(View* view) { (void)view; }
    virtual void focusChanged(Window* window, View* view) { (void)window, (void)view; }
    // The outermost callout is ending. It runs inside the scope, so what it calls out to
    // neither ends it again nor frees records it holds.
    virtual void calloutsEnded() {}

    std::set<const View*> views_;
    // The view the last press went to, for as long as the backend counts it; null once that
    // view is released.
    View* pressed_ = nullptr;
    // What a backend draws a view into; dropped with the view.
    std::map<const View*, SurfaceHandle> surfaces_;
    std::vector<std::unique_ptr<ObserverToken>> observers_;
    Context* drawing_ = nullptr;

private:
    // What the platform keeps for painting is let go when the last view service ends.
    KeptStore::Use kept_;

    void endCallout();
    void freeReleased();
    void dropRemovedObservers();

    int callouts_ = 0;
    std::set<Window*> windows_;
    std::vector<View*> releasedViews_;
    std::vector<Window*> releasedWindows_;
};

} // namespace zel::platform
