#pragma once

#include "RecordingDelegate.h"
#include "zel/platform/RunLoop.h"
#include "zel/platform/X11ViewService.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A private X server (Xvfb on a display number it picks itself) for the whole test process.
// Missing Xvfb is a failure, not a skip.
class XvfbEnvironment;

// The host's side of a test: a poll loop that calls the registered handlers and timers.
class TestRunLoop : public zel::platform::RunLoop {
public:
    bool registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) override;
    bool unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) override;
    bool registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) override;
    bool unregisterTimer(zel::platform::TimerHandler* handler) override;

    // Runs until `done` is true or `seconds` passed; returns `done()`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5);
    // A round in which every timer is due, called from a list taken before the first call
    // (as hosts do, so a handler unregistered meanwhile may still be called).
    void fireAllTimers();
    // Behaves like hosts that never report a descriptor as readable.
    void ignoreDescriptors() { ignoreDescriptors_ = true; }
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct TimerEntry {
        zel::platform::TimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    std::map<zel::platform::FileDescriptorHandler*, int> handlers_;
    std::vector<TimerEntry> timers_;
    bool ignoreDescriptors_ = false;
};

// A user at the screen: synthetic input through XTest and a look at what is shown, on a
// connection of its own (so it may act from a thread of its own).
class XTestInput {
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool ok() const;
    xcb_connection_t* connection() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }

    void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);
    void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void press(std::uint8_t button = 1) { fake(XCB_BUTTON_PRESS, button); }
    void release(std::uint8_t button = 1) { fake(XCB_BUTTON_RELEASE, button); }
    void click(std::uint8_t button = 1) {
        press(button);
        release(button);
    }
    std::uint8_t keycode(std::uint32_t keysym);
    void tap(std::uint32_t keysym);

    // 0xRRGGBB pixels of a rectangle of a window, row by row; empty when it cannot be read.
    std::vector<std::uint32_t> pixels(xcb_window_t window, int x, int y, int width, int height);
    std::uint32_t pixel(xcb_window_t window, int x, int y);
    // Mapped override-redirect windows on the root (popup menus).
    std::vector<xcb_window_t> popups();
    // The window's rectangle in root coordinates.
    xcb_rectangle_t rootGeometry(xcb_window_t window);
    // A round trip: the server has handled everything sent before.
    void sync();
    // Lets go of the buttons that are still down (now and then a wheel button's fake release
    // goes missing, which would hand every later click to the window pressed first).
    void releaseButtons();

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* keys_ = nullptr;
};

// A host: a top-level window of the test's own connection at the root's top-left, with
// the view service inside it and one view at (10, 10) of 100 by 80.
class X11ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0) {
        input.fake(type, detail, x, y);
    }
    void moveTo(int x, int y) { input.moveTo(x, y); }
    void click(std::uint8_t button = 1) { input.click(button); }
    std::uint8_t keycode(std::uint32_t keysym) { return input.keycode(keysym); }
    void tap(std::uint32_t keysym) { input.tap(keysym); }
    bool waitForEvents(std::size_t count) {
        return loop.runUntil([&] { return delegate.events.size() >= count; });
    }
    // The server has handled what the test sent, and the service what came of it.
    void settle();

    XTestInput input;
    xcb_connection_t* host = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t hostWindow = 0;
    TestRunLoop loop;
    std::unique_ptr<zel::platform::X11ViewService> service;
    zel::platform::View* hostView = nullptr;
    zel::platform::View* view = nullptr;
    std::vector<std::string> log;
    RecordingDelegate delegate{"view", &log};
};
