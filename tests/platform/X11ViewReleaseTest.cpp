// Views released from inside a draw or a click through the X11 backend: the service goes
// on with what remains, and the views that remain still draw and take clicks.
#include "X11Fixture.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>

using namespace zel::platform;

namespace {

// In the host window (at the root's top-left), besides the fixture's view:
// parent (120, 10, 170, 100)
// ├── child (10, 10, 60, 60), whose callback releases
// └── front (90, 10, 60, 60), in front of child
enum Role { kView, kParent, kChild, kFront, kRoles };
const char* const kNames[kRoles] = {"view", "parent", "child", "front"};
const Rect kWindowFrames[kRoles] = {
    {{10, 10}, {100, 80}}, {{120, 10}, {170, 100}}, {{130, 20}, {60, 60}}, {{210, 20}, {60, 60}}};
// A point of each view that no other view covers, in root coordinates.
const Point kSpots[kRoles] = {{60, 50}, {200, 100}, {160, 50}, {240, 50}};

struct Case {
    const char* name;
    const char* callback; // child's callback that releases the victim
    Role victim;
};

const Case kCases[] = {
    {"DrawReleasesItself", "draw", kChild},
    {"DrawReleasesItsSuperview", "draw", kParent},
    {"DrawReleasesAViewInFront", "draw", kFront},
    {"MouseDownReleasesItself", "down", kChild},
    {"MouseDownReleasesItsSuperview", "down", kParent},
    {"MouseUpReleasesItself", "up", kChild},
    {"FocusOnClickReleasesItself", "become", kChild},
    {"FocusOnClickReleasesItsSuperview", "become", kParent},
};

// Also names the test to CTest.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class X11ViewReleaseTest : public X11ServiceTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        X11ServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        views[kView] = view;
        for (int r = 0; r < kRoles; ++r) {
            delegates[r]->onDraw = [](Context* ctx) {
                const double green[4] = {0, 1, 0, 1};
                ColorSpace* space = createDeviceRGBColorSpace();
                Color* colour = createColor(space, green);
                setFillColor(ctx, colour);
                fillRect(ctx, Rect{{0, 0}, {5, 5}});
                release(colour);
                release(space);
            };
            delegates[r]->during = [this, r](const std::string& what) {
                reached(static_cast<Role>(r), what);
            };
        }
    }

    void TearDown() override {
        for (int r = kParent; r < kRoles; ++r)
            if (views[r] && !released[r])
                service->release(views[r]);
        X11ServiceTest::TearDown();
    }

    // Parent, child and front, drawn together in the next round of the loop.
    void build() {
        views[kParent] = service->createView(kWindowFrames[kParent], &parent);
        service->addSubview(hostView, views[kParent]);
        views[kChild] = service->createView(Rect{{10, 10}, {60, 60}}, &child);
        service->addSubview(views[kParent], views[kChild]);
        views[kFront] = service->createView(Rect{{90, 10}, {60, 60}}, &front);
        service->addSubview(views[kParent], views[kFront]);
    }

    void reached(Role r, const std::string& what) {
        EXPECT_FALSE(released[r]) << kNames[r] << " " << what << " after its release";
        if (!armed || fired || r != kChild || what != GetParam().callback)
            return;
        fired = true;
        service->release(views[GetParam().victim]);
        released[GetParam().victim] = true;
    }

    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    RecordingDelegate parent{"parent", &log}, child{"child", &log}, front{"front", &log};
    std::array<RecordingDelegate*, kRoles> delegates{&delegate, &parent, &child, &front};
    std::array<View*, kRoles> views{};
    std::array<bool, kRoles> released{};
    bool armed = false;
    bool fired = false;
};

TEST_P(X11ViewReleaseTest, ReleasedViewIsGoneAndTheOthersCarryOn) {
    const std::string callback = GetParam().callback;
    if (callback == "draw") {
        armed = true;
        build();
    } else {
        build();
        ASSERT_TRUE(loop.runUntil([&] { return parent.draws && child.draws && front.draws; }));
        if (callback == "become")
            child.onMouseDown = [&](const Event&) {
                service->makeFirstResponder(service->window(views[kChild]), views[kChild]);
            };
        armed = true;
        moveTo(static_cast<int>(kSpots[kChild].x), static_cast<int>(kSpots[kChild].y));
        click();
    }
    ASSERT_TRUE(loop.runUntil([&] { return fired; })) << "the callback never ran";
    child.onMouseDown = nullptr;
    if (callback == "draw") { // the rest of the round was drawn
        for (int r = kParent; r < kRoles; ++r) {
            if (!released[r] && service->window(views[r])) {
                EXPECT_GT(delegates[r]->draws, 0) << kNames[r];
            }
        }
    }
    settle();
    armed = false;
    EXPECT_FALSE(service->isView(views[GetParam().victim]));
    Window* w = service->window(hostView);
    if (View* responder = service->firstResponder(w)) {
        EXPECT_EQ(service->window(responder), w);
    }

    // Every view that remains draws and takes clicks; one whose superview went does so
    // once it is back in the window.
    for (int i = 0; i < kRoles; ++i) {
        const Role r = static_cast<Role>(i);
        if (released[r])
            continue;
        const std::string name = kNames[r];
        if (!service->window(views[r])) {
            service->setFrame(views[r], kWindowFrames[r]);
            service->addSubview(hostView, views[r]);
        }
        const int draws = delegates[r]->draws;
        service->setNeedsDisplay(views[r]);
        EXPECT_TRUE(loop.runUntil([&] {
            return delegates[r]->draws > draws &&
                   input.pixel(service->windowId(views[r]), 2, 2) == 0x00FF00u;
        })) << name;
        log.clear();
        moveTo(static_cast<int>(kSpots[r].x), static_cast<int>(kSpots[r].y));
        click();
        EXPECT_TRUE(loop.runUntil([&] { return logged(name + " up"); })) << name;
        EXPECT_EQ(log, (std::vector<std::string>{name + " down", name + " up"}));
    }
}

INSTANTIATE_TEST_SUITE_P(DrawAndClick, X11ViewReleaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
