#pragma once

#include "ViewTree.h"
#include "Win32BackBuffer.h"
#include "zel/platform/Win32ViewService.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zel::platform {

class Win32PopupMenu;

// A repeating timer: a timer of the service's own window, known by its id.
struct Win32Timer final : Timer {
    UINT_PTR id = 0;
    std::function<void()> action;
    bool dead = false;
};

// The Win32 view service: the view tree with a child window per view, painted from back
// buffers, driven by the windows' messages. Its parts by concern:
//   Win32ViewService.cpp  views and host views on their windows, the window procedure, the
//                         watch over the hosts' windows, the end of every callout
//   Win32Events.cpp       mouse, wheel, key and focus messages turned into the delegates' calls
//   Win32Painting.cpp     drawing the views that need display, in the tree's order
//   Win32Timers.cpp       the timers on the service's window
//   Win32MenuLoop.cpp     a popup menu's modal message loop
// The service's own window is a hidden top-level one: it holds the timers and, as X11's root
// does, the windows of views that are in no tree.
class Win32Backend final : public ViewTree, public Win32ViewService {
public:
    Win32Backend() = default;
    ~Win32Backend() override;
    // Makes the service's window; false when it cannot.
    bool open();

    using ViewTree::release;
    View* createView(Rect frame, ViewDelegate* delegate) override;
    View* createHostView(void* hwnd) override;
    void release(View* view) override;
    void* windowHandle(const View* view) const override;
    void passKeyDown(View* view, const Event& event) override;
    Timer* scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) override;
    void invalidate(Timer* timer) override;
    bool popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) override;

    // The window procedure of every window of the module's class.
    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void viewAttached(View* view) override;
    void viewDetached(View* view) override;
    void viewReleasing(View* view) override;
    void frameChanged(View* view) override;
    void displayRequested(View* view) override;
    void focusChanged(Window* window, View* view) override;
    void calloutsEnded() override;

private:
    LRESULT message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT serviceMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT viewMessage(View* view, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT menuMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Views and windows
    HWND makeWindow(View* view, HWND parent);
    void windowDestroyed(View* view, HWND hwnd);
    HWND hwndOf(const View* view) const;
    View* viewFor(HWND hwnd) const;
    Window* windowFor(HWND topLevel);
    // Puts `view`'s window at its frame in its superview's window, in front of its siblings.
    void place(View* view, bool front);
    // Hosts' windows hidden, shown, resized or destroyed since the last look.
    void watchHosts();
    void hostLeft(View* host);
    void hostShown(View* host);
    void updateWatch();

    // Events
    Event pointerEvent(EventType type, View* view, int x, int y, WPARAM wParam) const;
    void buttonDown(View* view, HWND hwnd, bool doubleClick, LPARAM lParam, WPARAM wParam);
    void buttonUp(View* view, LPARAM lParam, WPARAM wParam);
    void pointerMoved(View* view, LPARAM lParam, WPARAM wParam);
    void captureLost(View* view);
    bool wheel(View* view, HWND hwnd, WPARAM wParam, LPARAM lParam);
    void keyDown(View* view, UINT message, WPARAM wParam, LPARAM lParam);
    void focusIn(View* view);
    void focusOut(View* view, HWND next);

    // Painting
    void paintDirty();
    void paint(View* view);
    void exposed(View* view, HWND hwnd);

    // Timers
    void tick(UINT_PTR id);
    void runTimer(Win32Timer* timer);
    // Frees invalidated timers' records, from outside every callout.
    void collectGarbage();

    // The menu loop
    void trackMenu(Win32PopupMenu& popup, View* view);
    // Whether a message is the menu's (the pointer's and the keys'), handing it to the menu.
    bool menuTakes(Win32PopupMenu& popup, const MSG& msg);
    void dropDeadTimers();

    HWND serviceWindow_ = nullptr;
    bool classHeld_ = false;
    std::map<const View*, HWND> hwnds_;
    std::map<HWND, View*> viewsByWindow_;
    std::map<HWND, View*> hosts_;
    // Whether each host's window was visible at the last look.
    std::map<const View*, bool> hostVisible_;
    std::map<HWND, Window*> topLevels_;
    std::map<const View*, std::unique_ptr<Win32BackBuffer>> backBuffers_;
    std::vector<std::unique_ptr<Win32Timer>> timers_;
    UINT_PTR nextTimerId_ = 2;
    bool watching_ = false;
    // Where the focus was before a view took it, to give it back.
    HWND focusBefore_ = nullptr;
    // The view the button went down in and where the pointer was last seen, while it is held.
    View* dragging_ = nullptr;
    Point lastPointer_;
    // The last press, for counting clicks.
    DWORD pressTime_ = 0;
    Point pressAt_;
    int clicks_ = 0;
    // A view asked for display inside a callout: drawn when the callouts have ended.
    bool displayPending_ = false;
    Win32PopupMenu* menu_ = nullptr;
};

} // namespace zel::platform
