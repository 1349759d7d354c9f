/*
 * Runs a private X server for the whole test process and gives each test a window in it, a poll
 * loop and a simulated user. The server must be up and DISPLAY set before any fixture is built,
 * because the user's connection is opened in the constructor and finds the server through that
 * variable. Synthetic input goes to the server on that connection. The view service's handlers and
 * timers are called only while a test is inside the loop, so nothing it must react to happens
 * between runs.
 */
#include "X11Fixture.h"
#include "zel/platform/Font.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The write end is inherited across exec, and the server writes its display number to it.
        // The string is built before the fork, so the child only has to use it.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                              "640x480x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test process, also when that dies without tearing
            // down, and keeps off its output (a test runner waits for that to close).
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died between fork and prctl, no death signal would ever arrive; a
            // changed parent id reveals that case.
            if (getppid() != parent)
                _exit(1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            close(fds[0]);
            execvp("Xvfb", const_cast<char* const*>(argv));
            _exit(127);
        }
        // With the parent's copy closed, a server that exits early ends the pipe and the read
        // returns at once instead of waiting for the timeout.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            // Left at -1, the id would be dangerous in a kill call, which takes that as every
            // process; 0 makes TearDown skip it.
            pid_ = 0;
            FAIL() << "Xvfb could not be started";
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The ten seconds apply to each byte, not to the whole number. A newline, end of file or
        // timeout ends the loop.
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty())
            << "Xvfb did not report its display (is it installed? scripts/setup.sh installs it)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = 0;
};

namespace {
// Runs during static initialisation, so the environment is registered before main starts the
// tests. GoogleTest owns the object and deletes it.
const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());
}

bool TestRunLoop::registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) {
    // Keyed by handler: registering the same one again replaces its descriptor.
    handlers_[handler] = fd;
    return true;
}

bool TestRunLoop::unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) {
    return handlers_.erase(handler) != 0;
}

bool TestRunLoop::registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    timers_.push_back(TimerEntry{handler, interval, Clock::now() + interval});
    return true;
}

// Removes all timers of this handler, since registerTimer may have added several; false if there
// were none.
bool TestRunLoop::unregisterTimer(zel::platform::TimerHandler* handler) {
    const auto before = timers_.size();
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const TimerEntry& t) { return t.handler == handler; }),
                  timers_.end());
    return timers_.size() != before;
}

// Each round waits, serves descriptors, then timers. The condition is checked only between rounds,
// so a slow callback can overrun the limit.
bool TestRunLoop::runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) {
        auto wake = end;
        for (const TimerEntry& t : timers_)
            wake = std::min(wake, t.due);
        std::vector<pollfd> fds;
        std::vector<zel::platform::FileDescriptorHandler*> owners;
        for (auto [handler, fd] : handlers_) {
            // With no descriptors the poll below is a plain sleep, and only timers drive the
            // service.
            if (ignoreDescriptors_)
                break;
            fds.push_back(pollfd{fd, POLLIN, 0});
            owners.push_back(handler);
        }
        // Rounded up: a wait cut to whole milliseconds would spin for the last one.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
        // An overdue timer gives 0, as poll would take a negative wait as endless. A timer 120 ms
        // away waits 50 ms at a time, so the condition is checked again in between.
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long>(wait.count(), 0, 50)));
        // An earlier callback in this round may have unregistered a later owner, so each is looked
        // up again before its call.
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) && handlers_.count(owners[i]))
                owners[i]->onFileDescriptorReady(fds[i].fd);
        const auto now = Clock::now();
        std::vector<zel::platform::TimerHandler*> due;
        for (TimerEntry& t : timers_)
            if (t.due <= now) {
                // Counted from now, not from the old due time: a 10 ms timer served 35 ms late
                // fires once, then 10 ms later. It is set before any handler runs, because
                // handlers may change the list.
                t.due = now + t.interval;
                due.push_back(t.handler);
            }
        for (zel::platform::TimerHandler* h : due)
            h->onTimer(); // like some hosts: handlers may unregister while we hold a list
    }
    return done();
}

// Due times stay as they are, so the normal schedule goes on afterwards.
void TestRunLoop::fireAllTimers() {
    std::vector<zel::platform::TimerHandler*> all;
    for (const TimerEntry& t : timers_)
        all.push_back(t.handler);
    for (zel::platform::TimerHandler* h : all)
        h->onTimer();
}

// xcb_connect returns an error object rather than null. On failure the screen and keys stay null
// and ok() is false.
XTestInput::XTestInput() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_))
        return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    keys_ = xcb_key_symbols_alloc(connection_);
}

XTestInput::~XTestInput() {
    if (keys_)
        xcb_key_symbols_free(keys_);
    xcb_disconnect(connection_);
}

bool XTestInput::ok() const {
    return !xcb_connection_has_error(connection_) && screen_ && keys_;
}

void XTestInput::fake(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, screen_->root, x, y, 0);
    xcb_flush(connection_);
}

// The first key that carries the symbol, or 0 when the lookup gives nothing.
std::uint8_t XTestInput::keycode(std::uint32_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keys_, keysym);
    const std::uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
}

void XTestInput::tap(std::uint32_t keysym) {
    fake(XCB_KEY_PRESS, keycode(keysym));
    fake(XCB_KEY_RELEASE, keycode(keysym));
}

std::vector<std::uint32_t> XTestInput::pixels(xcb_window_t window, int x, int y, int width,
                                              int height) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    std::vector<std::uint32_t> result;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Expects four bytes a pixel: 100 by 80 needs 32000. A failed or shorter reply gives an empty
    // result.
    if (image && xcb_get_image_data_length(image) >= static_cast<int>(count * 4)) {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        for (std::size_t i = 0; i < count; ++i)
            result.push_back(data[i] & 0xFFFFFF);
    }
    std::free(image);
    return result;
}

// 0 means black or unreadable; use pixels() to tell them apart.
std::uint32_t XTestInput::pixel(xcb_window_t window, int x, int y) {
    const std::vector<std::uint32_t> one = pixels(window, x, y, 1, 1);
    return one.empty() ? 0 : one[0];
}

std::vector<xcb_window_t> XTestInput::popups() {
    std::vector<xcb_window_t> found;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
        // The attributes are null if the window went away after the tree was read.
        if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
            found.push_back(children[i]);
        std::free(a);
    }
    std::free(tree);
    return found;
}

// Geometry alone is relative to the parent, so the origin is translated to the root. If either
// reply fails the rectangle is all zeros.
xcb_rectangle_t XTestInput::rootGeometry(xcb_window_t window) {
    xcb_rectangle_t r{};
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr);
    if (g && t)
        r = xcb_rectangle_t{t->dst_x, t->dst_y, g->width, g->height};
    std::free(g);
    std::free(t);
    return r;
}

void XTestInput::sync() {
    // Requests on one connection are handled in order, so this reply follows all earlier ones. Its
    // content does not matter.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestInput::releaseButtons() {
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
        connection_, xcb_query_pointer(connection_, screen_->root), nullptr);
    const std::uint16_t down = pointer ? pointer->mask : 0;
    std::free(pointer);
    for (std::uint8_t button = 1; button <= 5; ++button)
        if (down & (XCB_BUTTON_MASK_1 << (button - 1)))
            release(button);
    sync();
}

void X11ServiceTest::SetUp() {
    ASSERT_TRUE(input.ok());
    // The server outlives each test, so a button left down by the last one would still be held
    // here.
    input.releaseButtons();
    // The host window shares the input's connection, so input.sync() covers requests made through
    // either.
    host = input.connection();
    screen = input.screen();
    hostWindow = xcb_generate_id(host);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(host, XCB_COPY_FROM_PARENT, hostWindow, screen->root, 0, 0, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(host, hostWindow);
    xcb_flush(host);

    service = zel::platform::X11ViewService::create(&loop);
    ASSERT_NE(service, nullptr);
    hostView = service->createHostView(hostWindow);
    ASSERT_NE(hostView, nullptr);
    view = service->createView(zel::platform::Rect{{10, 10}, {100, 80}}, &delegate);
    service->addSubview(hostView, view);
    // Tests start only after the first draw.
    ASSERT_TRUE(loop.runUntil([&] { return delegate.draws > 0; }));
}

void X11ServiceTest::TearDown() {
    // Null when SetUp stopped early. Views go before the service, and afterwards the loop must
    // hold no registrations.
    if (service) {
        service->release(view);
        service->release(hostView);
        service.reset();
    }
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

void X11ServiceTest::settle() {
    input.sync();
    // The condition is never true, so the loop runs its full 50 ms and handles the events that
    // arrive.
    loop.runUntil([] { return false; }, 0.05);
}
