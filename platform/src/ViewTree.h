#pragma once

#include "zel/platform/ViewService.h"

#include <cstdint>
#include <functional>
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
    std::uint32_t xid = 0; // the X11 backend's window for the view
};

struct Window {
    View* firstResponder = nullptr;
    std::uint32_t xid = 0; // the X11 backend's top-level window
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

// The bookkeeping both backends share: the view tree, geometry, first responders,
// notification observers and menu records. Backends add drawing, events and timers.
//
// Any callback may release any view, its own included. A released view is out of views_ at
// once (live() is false, no callback reaches it, it is nobody's first responder) but its
// record is freed only when no callout is in progress, so a View* or Window* that a loop
// holds across a callback stays readable, and no new view takes its address meanwhile.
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
    // chooser): records released meanwhile are freed when the outermost scope ends.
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
    // Whether `view` is live and in the tree whose topmost view is `top`.
    bool inTree(const View* top, const View* view) const;
    // Frees a backend's window (its first responder gone), once no callout is in progress.
    void retire(Window* window);
    // Drops `w`'s first responder (without asking it) when it is `top` or inside it.
    void dropFirstResponder(Window* w, const View* top);
    View* makeHostView(Rect frame, Window* window);
    // The topmost view of the tree holding `view`.
    View* root(const View* view) const;
    // The view's top-left corner in the coordinates of the root of its tree.
    Point offsetInRoot(const View* view) const;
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

    std::set<const View*> views_;
    std::vector<std::unique_ptr<ObserverToken>> observers_;
    Context* drawing_ = nullptr;
    int posting_ = 0;

private:
    void freeReleased();

    int callouts_ = 0;
    std::vector<View*> releasedViews_;
    std::vector<Window*> releasedWindows_;
};

} // namespace zel::platform
