// Popup menus of the X11 backend, used the way a user would: with the pointer and keys of
// XTest while the menu is open, and by looking at what it shows.
#include "X11Fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace zel::platform;

namespace {

constexpr std::uint32_t kKeysymEscape = 0xff1b;
constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymDown = 0xff54;

bool dark(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80;
}

// Rows of the menu, first and last, in its own coordinates.
struct Band {
    int first = 0;
    int last = 0;
    int height() const { return last - first + 1; }
    bool holds(int y) const { return y >= first && y <= last; }
};

// The user while a menu is open. The test's thread is inside popUpMenu then, so the user
// acts from a thread of its own, on a connection of its own. Whatever the script leaves
// open is closed from outside after a while, so a broken menu fails instead of hanging.
class MenuUser {
public:
    using Script = std::function<void(MenuUser&)>;
    explicit MenuUser(Script script) : thread_([this, script] { run(script); }) {}
    ~MenuUser() { finish(); }
    MenuUser(const MenuUser&) = delete;
    MenuUser& operator=(const MenuUser&) = delete;

    // The test's thread: popUpMenu has returned.
    void finish() {
        closed_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::string problems() const {
        std::string all;
        for (const std::string& p : problems_)
            all += p + "; ";
        return all;
    }

    // For scripts.
    bool expect(bool ok, const std::string& problem) {
        if (!ok)
            problems_.push_back(problem);
        return ok;
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void moveInMenu(int x, int y) { input.moveTo(frame.x + x, frame.y + y); }
    // The lit rows: those of the menu's right margin that differ from its most common
    // colour (the background), without the outermost rows.
    std::optional<Band> litRows() {
        const std::vector<std::uint32_t> column =
            input.pixels(menu, frame.width - 4, 0, 1, frame.height);
        if (column.size() < 3)
            return std::nullopt;
        std::map<std::uint32_t, int> counts;
        for (std::uint32_t c : column)
            ++counts[c];
        std::uint32_t background = column[1];
        for (auto [colour, n] : counts)
            if (n > counts[background])
                background = colour;
        std::optional<Band> band;
        for (int y = 1; y + 1 < static_cast<int>(column.size()); ++y) {
            if (column[static_cast<std::size_t>(y)] == background)
                continue;
            if (band && band->last != y - 1)
                return std::nullopt; // not one band
            if (!band)
                band = Band{y, y};
            band->last = y;
        }
        return band;
    }
    std::optional<Band> waitForLitRows(const std::function<bool(const Band&)>& wanted) {
        std::optional<Band> band;
        waitFor([&] {
            band = litRows();
            return band && wanted(*band);
        });
        return band && wanted(*band) ? band : std::nullopt;
    }
    int darkPixels(int x, int y, int width, int height) {
        int n = 0;
        for (std::uint32_t p : input.pixels(menu, x, y, width, height))
            n += dark(p);
        return n;
    }

    XTestInput input;
    xcb_window_t menu = XCB_NONE;
    xcb_rectangle_t frame{}; // in root coordinates

private:
    void run(const Script& script) {
        if (expect(findMenu(), "no menu showed"))
            script(*this);
        if (!waitFor([&] { return closed_.load(); }) && menu != XCB_NONE) {
            problems_.push_back("the menu stayed open");
            xcb_destroy_window(input.connection(), menu);
            xcb_flush(input.connection());
        }
    }

    // Shown, painted, and holding the pointer and the keyboard.
    bool findMenu() {
        waitFor([&] {
            const std::vector<xcb_window_t> shown = input.popups();
            if (shown.size() == 1)
                menu = shown[0];
            return menu != XCB_NONE || closed_;
        });
        if (menu == XCB_NONE)
            return false;
        frame = input.rootGeometry(menu);
        return waitFor([&] {
                   for (std::uint32_t p : input.pixels(menu, 0, 0, frame.width, 1))
                       if (p != 0xFFFFFF) // the blank window is white
                           return true;
                   return false;
               }) &&
               waitFor([&] { return grabbedElsewhere(); });
    }

    // Both grabs fail for us once the menu holds them.
    bool grabbedElsewhere() {
        xcb_connection_t* c = input.connection();
        const xcb_window_t root = input.screen()->root;
        const bool pointer =
            refused(c,
                    xcb_grab_pointer_reply(c,
                                           xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC,
                                                            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                            XCB_CURRENT_TIME),
                                           nullptr),
                    xcb_ungrab_pointer);
        const bool keyboard = refused(
            c,
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr),
            xcb_ungrab_keyboard);
        xcb_flush(c);
        return pointer && keyboard;
    }

    // Whether another client holds what we tried to grab; what we got is let go at once.
    template <typename Reply>
    static bool refused(xcb_connection_t* c, Reply* reply,
                        xcb_void_cookie_t (*ungrab)(xcb_connection_t*, xcb_timestamp_t)) {
        const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            ungrab(c, XCB_CURRENT_TIME);
        std::free(reply);
        return held;
    }

    std::vector<std::string> problems_;
    std::atomic<bool> closed_{false};
    std::thread thread_; // last: starts once everything else is made
};

// Alpha (3, checked), Beta (5) and Gamma (9); the view is at (10, 10) of the host window,
// which is at the root's top-left, and the pointer starts away from where menus open.
class X11PopupMenuTest : public X11ServiceTest {
protected:
    void SetUp() override {
        X11ServiceTest::SetUp();
        menu = service->createMenu();
        service->addMenuItem(menu, u"Alpha", 3, true);
        service->addMenuItem(menu, u"Beta", 5, false);
        service->addMenuItem(menu, u"Gamma", 9, false);
        moveTo(5, 5);
        settle();
        delegate.events.clear();
        log.clear();
    }
    void TearDown() override {
        service->release(menu);
        EXPECT_TRUE(input.popups().empty()); // no menu window outlives its menu
        X11ServiceTest::TearDown();
    }

    Menu* menu = nullptr;
};

TEST_F(X11PopupMenuTest, AClickOnAnItemChoosesItsTag) {
    int checkedSquare = -1, plainSquare = -1, title = -1;
    bool followed = false;
    MenuUser user([&](MenuUser& u) {
        const int middle = u.frame.height / 2;
        u.moveInMenu(u.frame.width / 2, middle); // over Beta
        const auto beta = u.waitForLitRows([&](const Band& b) { return b.holds(middle); });
        if (!u.expect(beta.has_value(), "the item under the pointer was not lit"))
            return;
        const int row = beta->height(), alphaTop = beta->first - row, gammaTop = beta->last + 1;
        // Each title follows a square as wide as the row for the check mark.
        checkedSquare = u.darkPixels(2, alphaTop + 2, row - 4, row - 4);
        plainSquare = u.darkPixels(2, gammaTop + 2, row - 4, row - 4);
        title = u.darkPixels(row, gammaTop, u.frame.width - row - 4, row);
        u.moveInMenu(u.frame.width / 2, gammaTop + row / 2);
        followed = u.waitForLitRows([&](const Band& b) { return b.first == gammaTop; }).has_value();
        u.input.click();
    });
    std::int64_t tag = 0;
    const bool chosen = service->popUpMenu(menu, Point{20, 15}, view, &tag);
    user.finish();
    EXPECT_EQ(user.problems(), "");
    EXPECT_EQ(user.frame.x, 30); // the point in the view, on the screen
    EXPECT_EQ(user.frame.y, 25);
    EXPECT_GT(checkedSquare, 0);
    EXPECT_EQ(plainSquare, 0);
    EXPECT_GT(title, 0);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(tag, 9);
    EXPECT_TRUE(input.popups().empty());
}

TEST_F(X11PopupMenuTest, ReturnChoosesTheLitItem) {
    MenuUser user([&](MenuUser& u) {
        const int middle = u.frame.height / 2;
        u.moveInMenu(u.frame.width / 2, middle); // Beta
        const auto beta = u.waitForLitRows([&](const Band& b) { return b.holds(middle); });
        if (!u.expect(beta.has_value(), "the item under the pointer was not lit"))
            return;
        u.input.tap(kKeysymDown); // on to Gamma
        u.expect(
            u.waitForLitRows([&](const Band& b) { return b.first == beta->last + 1; }).has_value(),
            "Down did not light the next item");
        u.input.tap(kKeysymReturn);
    });
    std::int64_t tag = 0;
    const bool chosen = service->popUpMenu(menu, Point{20, 15}, view, &tag);
    user.finish();
    EXPECT_EQ(user.problems(), "");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(tag, 9);
}

TEST_F(X11PopupMenuTest, EscapeDismissesWhileTimersKeepFiringAndViewsKeepPainting) {
    std::atomic<int> ticks{0};
    bool nestedShown = true;
    Timer* timer = service->scheduleRepeatingTimer(0.01, [&] {
        if (++ticks == 1) {
            std::int64_t ignored = 0;
            nestedShown = service->popUpMenu(menu, Point{0, 0}, view, &ignored);
        }
        service->setNeedsDisplay(view);
    });
    MenuUser user([&](MenuUser& u) {
        u.expect(u.waitFor([&] { return ticks >= 5; }), "timers stopped while the menu was open");
        u.input.tap(kKeysymEscape);
    });
    const int drawsBefore = delegate.draws;
    std::int64_t tag = -1;
    // Called outside the test's run loop, which therefore runs no timer meanwhile.
    const bool chosen = service->popUpMenu(menu, Point{20, 15}, view, &tag);
    const int ticksWhileOpen = ticks;
    const int drawsWhileOpen = delegate.draws - drawsBefore;
    user.finish();
    service->invalidate(timer);
    EXPECT_EQ(user.problems(), "");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(tag, -1);
    EXPECT_GE(ticksWhileOpen, 5);
    EXPECT_GT(drawsWhileOpen, 0);
    EXPECT_FALSE(nestedShown); // one menu at a time
}

TEST_F(X11PopupMenuTest, AClickOutsideDismissesAndReachesNoView) {
    MenuUser user([&](MenuUser& u) {
        u.input.moveTo(20, 60); // on the view, left of the menu
        u.input.press();
        // A slow hand: the release comes after the menu could have let go of the pointer.
        u.waitFor([&] { return u.input.popups().empty(); }, 0.3);
        u.input.release();
    });
    std::int64_t tag = -1;
    const bool chosen = service->popUpMenu(menu, Point{95, 5}, view, &tag);
    user.finish();
    EXPECT_EQ(user.problems(), "");
    EXPECT_FALSE(chosen);
    settle();
    EXPECT_TRUE(delegate.events.empty()); // neither the press nor its release

    click(); // the pointer is free again
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(log, (std::vector<std::string>{"view down", "view up"}));
}

TEST_F(X11PopupMenuTest, OpenedByAPressWhoseReleaseChoosesNothing) {
    // Opened from the view's mouse down, with Beta under the pointer: the press's own
    // release must not choose it.
    bool chosen = false, opened = false;
    std::int64_t tag = 0;
    delegate.onMouseDown = [&](const Event& e) {
        opened = true;
        const Point at = service->convertFromWindow(view, e.locationInWindow);
        chosen = service->popUpMenu(menu, Point{at.x - 20, at.y - 30}, view, &tag);
    };
    bool betaUnderPointer = false;
    MenuUser user([&](MenuUser& u) {
        u.input.release();
        const int y = 50 - u.frame.y;
        u.input.moveTo(61, 50); // a step within the same item lights it
        const auto beta = u.waitForLitRows([&](const Band& b) { return b.holds(y); });
        betaUnderPointer = beta.has_value();
        if (!u.expect(betaUnderPointer, "the item under the pointer was not lit"))
            return;
        u.moveInMenu(u.frame.width / 2, beta->last + 1 + beta->height() / 2); // Gamma
        u.waitForLitRows([&](const Band& b) { return b.first == beta->last + 1; });
        u.input.click();
    });
    moveTo(60, 50);
    input.press();
    ASSERT_TRUE(loop.runUntil([&] { return opened; }));
    user.finish();
    EXPECT_EQ(user.problems(), "");
    EXPECT_TRUE(betaUnderPointer);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(tag, 9);
}

TEST_F(X11PopupMenuTest, StaysOnTheScreenNearItsEdge) {
    MenuUser user([&](MenuUser& u) { u.input.tap(kKeysymEscape); });
    std::int64_t tag = 0;
    EXPECT_FALSE(service->popUpMenu(menu, Point{1000, 1000}, view, &tag));
    user.finish();
    EXPECT_EQ(user.problems(), "");
    EXPECT_EQ(user.frame.x + user.frame.width, screen->width_in_pixels);
    EXPECT_EQ(user.frame.y + user.frame.height, screen->height_in_pixels);
}

TEST_F(X11PopupMenuTest, NothingToShowIsDismissedAtOnce) {
    Menu* empty = service->createMenu();
    View* loose = service->createView(Rect{{0, 0}, {10, 10}}, nullptr); // in no window
    std::int64_t tag = -1;
    EXPECT_FALSE(service->popUpMenu(nullptr, Point{1, 1}, view, &tag));
    EXPECT_FALSE(service->popUpMenu(empty, Point{1, 1}, view, &tag));
    EXPECT_FALSE(service->popUpMenu(menu, Point{1, 1}, loose, &tag));
    EXPECT_FALSE(service->popUpMenu(menu, Point{1, 1}, nullptr, &tag));
    EXPECT_EQ(tag, -1);
    EXPECT_TRUE(input.popups().empty());
    service->release(loose);
    service->release(empty);
}

} // namespace
