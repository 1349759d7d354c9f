/*
 * Plays a Windows host and its user for the editor tests: it makes the host window, counts windows
 * and GDI objects, and turns pointer and key actions into posted messages. Mouse actions share the
 * point in at_ and the capture, and pick their receiver through target(). Posting only queues, so
 * nothing reaches a window until the thread's message loop runs.
 */
#include "Win32Host.h"

#include <chrono>

namespace trv::vst3::test {

namespace {

// The static registers the class once per process, since a second RegisterClassW under the same
// name would fail; a failure is remembered and gives null on each call.
const wchar_t* hostClass() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = L"ZelEditorTestHost";
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? L"ZelEditorTestHost" : nullptr;
}

BOOL CALLBACK countWithChildren(HWND window, LPARAM counter) {
    *reinterpret_cast<int*>(counter) += 1 + childWindowCount(window);
    return TRUE;
}

} // namespace

HWND createHostWindow(int x, int y, int width, int height) {
    if (!hostClass())
        return nullptr;
    // WS_POPUP alone has no frame, so the client area fills the window and its (0, 0) lies at (x,
    // y) on the screen.
    HWND hwnd = CreateWindowExW(0, hostClass(), L"host", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd)
        UpdateWindow(hwnd);
    return hwnd;
}

int threadWindowCount() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWithChildren, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A GDI handle is a table index in its low 16 bits; the system takes one whose upper bits are
// zero for whatever lives at that index. The tests check that the count sees an object made for
// the purpose, so a system where this finds nothing fails them rather than passing.
int liveGdiObjects() {
    int count = 0;
    for (std::uintptr_t index = 1; index < 0x10000; ++index)
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
    return count;
}

HWND PostedInput::target() const {
    // This may be null: a drag begun outside the host's windows posts nothing until its release.
    if (held_)
        return captured_;
    POINT p = at_;
    ClientToScreen(host_, &p);
    HWND under = WindowFromPoint(p);
    return under == host_ || IsChild(host_, under) ? under : nullptr;
}

void PostedInput::post(HWND window, UINT message, WPARAM wParam) {
    if (!window)
        return;
    POINT p = at_;
    MapWindowPoints(host_, window, &p, 1);
    // Under capture the point can lie left of or above the window: x = -6 passes through SHORT as
    // the word 0xFFFA, which the receiver reads back as signed.
    PostMessageW(window, message, wParam,
                 MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)),
                            static_cast<WORD>(static_cast<SHORT>(p.y))));
}

void PostedInput::moveTo(int x, int y, WPARAM keys) {
    at_ = POINT{x, y};
    post(target(), WM_MOUSEMOVE, keys | (held_ ? MK_LBUTTON : 0));
}

void PostedInput::press(WPARAM keys) {
    if (held_)
        return;
    // Looked up before held_ is set, because target() answers with captured_ once the button
    // counts as held.
    captured_ = target();
    held_ = true;
    post(captured_, WM_LBUTTONDOWN, keys | MK_LBUTTON);
}

void PostedInput::release(WPARAM keys) {
    if (!held_)
        return;
    post(captured_, WM_LBUTTONUP, keys);
    held_ = false;
    captured_ = nullptr;
}

void PostedInput::clickButton(int button) {
    const HWND window = target();
    post(window, button == 2 ? WM_MBUTTONDOWN : WM_RBUTTONDOWN,
         (button == 2 ? MK_MBUTTON : MK_RBUTTON) | (held_ ? MK_LBUTTON : 0));
    post(window, button == 2 ? WM_MBUTTONUP : WM_RBUTTONUP, held_ ? MK_LBUTTON : 0);
}

void PostedInput::doubleClick(WPARAM keys) {
    press(keys);
    release(keys);
    // The first release cleared the capture, so the window is looked up afresh.
    captured_ = target();
    held_ = true;
    post(captured_, WM_LBUTTONDBLCLK, keys | MK_LBUTTON);
    release(keys);
}

// The wheel's point is on the screen, as the system gives it.
void PostedInput::wheel(int notches, WPARAM keys) {
    const HWND window = target();
    if (!window)
        return;
    POINT p = at_;
    ClientToScreen(host_, &p);
    // The high word is a signed distance: one notch towards the user is -120, sent as 0xFF88.
    PostMessageW(window, WM_MOUSEWHEEL,
                 MAKEWPARAM(static_cast<WORD>(keys | (held_ ? MK_LBUTTON : 0)),
                            static_cast<WORD>(notches * WHEEL_DELTA)),
                 MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)),
                            static_cast<WORD>(static_cast<SHORT>(p.y))));
}

void PostedInput::tap(UINT virtualKey) {
    const HWND focus = GetFocus();
    if (!focus)
        return;
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, WM_KEYDOWN, virtualKey, 1 | scan);
    // Bits 30 and 31 mark the key as down before and now going up.
    PostMessageW(focus, WM_KEYUP, virtualKey, 1 | scan | LPARAM(0xC0000000));
}

} // namespace trv::vst3::test
