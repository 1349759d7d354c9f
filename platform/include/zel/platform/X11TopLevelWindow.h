#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zel::platform {

class X11Connection;

// A top-level X11 window of its own, for views to be shown in where no host gives a window:
// an X11 view service takes it as a host's window (createHostView). It has a title and a size
// the window manager is asked to keep, and the window manager's close button is reported
// rather than obeyed. Its own connection, serviced by closeRequested() and not by a run loop,
// goes with it. Everything happens on one thread.
class X11TopLevelWindow {
public:
    // Unmapped. Null when the display cannot be opened (null name: $DISPLAY).
    static std::unique_ptr<X11TopLevelWindow> create(const std::string& title, int width,
                                                     int height, const char* displayName = nullptr);
    ~X11TopLevelWindow(); // destroys the window and closes the connection
    X11TopLevelWindow(const X11TopLevelWindow&) = delete;
    X11TopLevelWindow& operator=(const X11TopLevelWindow&) = delete;

    std::uint32_t windowId() const { return window_; }
    // Maps and raises the window; false when the connection is broken.
    bool show();
    // Withdraws the window (unmapped, and the window manager told so).
    void hide();
    // The window's size, also as its minimum, maximum and base size.
    void setSize(int width, int height);
    // Handles the events the connection holds. True when the window manager asked to close the
    // window since the last call (the window is then hidden) or the connection is broken.
    bool closeRequested();

private:
    X11TopLevelWindow(std::unique_ptr<X11Connection> connection, std::uint32_t window);

    std::unique_ptr<X11Connection> x_;
    std::uint32_t window_;
    std::uint32_t protocols_;
    std::uint32_t deleteWindow_;
};

} // namespace zel::platform
