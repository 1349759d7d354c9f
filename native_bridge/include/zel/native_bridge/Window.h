#pragma once

#include "zel/native_bridge/DeviceContext.h"
#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>
#include <vector>

namespace zel::platform {
struct ObserverToken;
struct Timer;
} // namespace zel::platform

class ZelTorVexAUNativeView;

// A window: a platform view (owned) that shows it and turns events into messages for its
// procedure, plus its place in a tree of windows. Handles are plain pointers; a stale one
// receives nothing, since every message goes to live windows only.
struct ZelWindow {
    ZelTorVexAUNativeView* view = nullptr; // owned
    WNDPROC proc = nullptr;                // the class's, copied at creation
    LONG_PTR userData = 0;                 // the one window-long slot
    std::int32_t id = 0;                   // low 32 bits of the menu argument
    ZelWindow* parent = nullptr;           // null when sitting directly in a platform view
    std::vector<ZelWindow*> children;      // creation order
    zel::platform::Timer* timer = nullptr; // owned
    zel::platform::ObserverToken* resignKeyObserver = nullptr;    // owned
    zel::platform::ObserverToken* resignActiveObserver = nullptr; // owned
    ZelDC dc;                                                     // the paint device context
    bool destroying = false;
};

// 1 when the name was new; 0 when it was taken (the first procedure stays).
int RegisterClassW(const WNDCLASSW* windowClass);
// Always 1. Windows of the class keep their copy of the procedure.
int UnregisterClassW(const wchar_t* className, void* instance);

// `parent` is a live window or a platform view (the host's, through the same pointer type).
// Null for an unknown class or off the main thread (nothing made), and for a container that
// is no view (the window is made, told WM_CREATE, WM_DESTROY and WM_NCDESTROY, and gone).
ZelWindow* CreateWindowExW(unsigned exStyle, const wchar_t* className, const wchar_t* windowName,
                           unsigned style, int x, int y, int width, int height, ZelWindow* parent,
                           void* menu, void* instance, void* param);
// Destroys the window and its subtree. 0 for null, a window that is not live, or one
// already being destroyed.
int DestroyWindow(ZelWindow* window);

// Sends WM_CANCELMODE to the window and then, depth first, to its live descendants.
void cancelTree(ZelWindow* window);

// Whether `window` is a live window of the layer (never dereferences it).
bool ZelIsWindow(const ZelWindow* window);

// The single window-long slot, whatever the index. A null or dead window reads 0 and
// stores nothing.
LONG_PTR GetWindowLongPtrW(ZelWindow* window, int index);
LONG_PTR SetWindowLongPtrW(ZelWindow* window, int index, LONG_PTR value);

// (0, 0, width, height) of the view in view units, rounded half away from zero. 0 and the
// rectangle untouched for a null or dead window.
int GetClientRect(ZelWindow* window, RECT* rect);
// Marks the whole view for a later WM_PAINT; always 1.
int InvalidateRect(ZelWindow* window, const RECT* rect, int erase);
// Moves and sizes the view in its container's coordinates, whatever the flags. 0 when not
// live. No message is sent.
int SetWindowPos(ZelWindow* window, ZelWindow* insertAfter, int x, int y, int cx, int cy,
                 unsigned flags);
int GetDlgCtrlID(ZelWindow* window);
// The topmost window of the tree; the window itself without a parent; null for null.
ZelWindow* GetAncestor(ZelWindow* window, int flags);
// Window texts are neither kept nor shown: 1.
int SetWindowTextW(ZelWindow* window, const wchar_t* text);
// Delivered points are already client points: 1, point unchanged.
int ScreenToClient(ZelWindow* window, POINT* point);
// From one window's view coordinates to another's, each coordinate rounded. A null window
// stands for the coordinates of the platform window holding the other. Returns 0.
int MapWindowPoints(ZelWindow* from, ZelWindow* to, POINT* points, unsigned count);
