// Views released from inside the callbacks the view service makes, through the headless
// backend: every kind of callback against every relation between the view whose callback
// runs and the view it releases. Run under ASan, a view the service goes on using after its
// release shows up as a use-after-free.
#include "RecordingDelegate.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

using namespace zel::platform;

namespace {

// host (300 by 100)
// ├── back (0, 0, 100, 100)
// │   └── inner (10, 10, 30, 30)
// └── front (150, 0, 100, 100), in front of back
enum Role { kBack, kInner, kFront, kHost, kRoles };
const char* const kRoleNames[kRoles] = {"back", "inner", "front", "host"};

struct Relation {
    const char* name;
    Role who;    // the view whose callback runs
    Role victim; // the view that callback releases
};

const Relation kRelations[] = {{"Itself", kInner, kInner},        {"ItsSuperview", kInner, kBack},
                               {"AViewInFront", kBack, kFront},   {"AViewBehind", kFront, kBack},
                               {"ItsSubview", kBack, kInner},     {"TheHost", kInner, kHost},
                               {"ItsSiblingsHost", kFront, kHost}};

// Also names the test to CTest.
void PrintTo(const Relation& relation, std::ostream* os) {
    *os << relation.name;
}

// The callbacks, by the name RecordingDelegate gives them; the last three are the service's
// other callbacks (an observer's block, a timer's action, a menu's chooser) on behalf of a view.
const std::string kCallbacks[] = {"draw",  "accepts", "become", "resign", "down",  "drag", "up",
                                  "wheel", "key",     "moved",  "notify", "timer", "menu"};

class ViewReleaseTest : public ::testing::TestWithParam<std::tuple<std::string, Relation>> {
protected:
    void SetUp() override {
        service = HeadlessViewService::create();
        views[kHost] = service->createHostView(Size{300, 100});
        w = service->window(views[kHost]);
        views[kBack] = add(kHost, Rect{{0, 0}, {100, 100}}, kBack);
        views[kInner] = add(kBack, Rect{{10, 10}, {30, 30}}, kInner);
        views[kFront] = add(kHost, Rect{{150, 0}, {100, 100}}, kFront);
        for (int r = 0; r < kHost; ++r)
            delegates[r].during = [this, r](const std::string& what) {
                reached(static_cast<Role>(r), what);
            };
        release(service->display(views[kHost])); // the first full draw
        log.clear();
    }

    void TearDown() override {
        for (int r = 0; r < kRoles; ++r)
            if (!released[r])
                service->release(views[r]);
        if (menu)
            service->release(menu);
    }

    View* add(Role parent, Rect frame, Role role) {
        View* v = service->createView(frame, &delegates[role]);
        service->addSubview(views[parent], v);
        return v;
    }

    static Role parentOf(Role r) { return r == kInner ? kBack : kHost; }
    static Point pointIn(Role r) {
        const Point points[kRoles] = {{70, 50}, {20, 20}, {200, 50}, {120, 50}};
        return points[r];
    }
    Event event(EventType type, Role r) const {
        Event e;
        e.type = type;
        e.clickCount = 1;
        e.locationInWindow = pointIn(r);
        return e;
    }
    void send(EventType type, Role r) { service->sendEvent(views[kHost], event(type, r)); }
    void key() { send(EventType::keyDown, kHost); }
    bool inWindow(Role r) const {
        return !released[kHost] && !released[r] && service->window(views[r]) == w;
    }

    // Every callback comes through here: the armed one releases the victim, once.
    void reached(Role r, const std::string& what) {
        EXPECT_FALSE(released[r]) << kRoleNames[r] << " " << what << " after its release";
        if (!armed || fired || r != relation.who || what != callback)
            return;
        fired = true;
        service->release(views[relation.victim]);
        released[relation.victim] = true;
    }

    // Makes `who`'s callback run, with what usually follows it (a key after a change of
    // first responder, the rest of a click).
    void provoke() {
        const Role who = relation.who;
        const std::string& c = callback;
        armed = true;
        if (c == "draw") {
            for (int r = 0; r < kHost; ++r)
                service->setNeedsDisplay(views[r]);
            release(service->display(views[kHost]));
        } else if (c == "accepts" || c == "become") {
            service->makeFirstResponder(w, views[who]);
            key();
        } else if (c == "resign") {
            armed = false;
            ASSERT_TRUE(service->makeFirstResponder(w, views[who]));
            armed = true;
            service->makeFirstResponder(w, views[who == kFront ? kBack : kFront]);
            key();
        } else if (c == "down" || c == "up") {
            send(EventType::mouseDown, who);
            send(EventType::mouseUp, who);
        } else if (c == "drag") {
            send(EventType::mouseDown, who);
            send(EventType::mouseDragged, who);
            send(EventType::mouseUp, who);
        } else if (c == "wheel") {
            send(EventType::scrollWheel, who);
        } else if (c == "key") {
            armed = false;
            ASSERT_TRUE(service->makeFirstResponder(w, views[who]));
            armed = true;
            key();
            key();
        } else if (c == "moved") {
            service->removeFromSuperview(views[who]);
            service->addSubview(views[parentOf(who)], views[who]);
        } else if (c == "notify") {
            ObserverToken* token = nullptr;
            token = service->addObserver(Notification::windowDidResignKey, w, [&, who] {
                service->removeObserver(token); // its own observer too
                reached(who, "notify");
            });
            service->postNotification(Notification::windowDidResignKey, w);
            service->postNotification(Notification::windowDidResignKey, w);
        } else if (c == "timer") {
            Timer* timer = nullptr;
            timer = service->scheduleRepeatingTimer(0.01, [&, who] {
                service->invalidate(timer); // its own timer too
                reached(who, "timer");
            });
            service->advanceClock(0.05);
        } else if (c == "menu") {
            menu = service->createMenu();
            service->addMenuItem(menu, u"Only", 7, false);
            service->setMenuChooser([&, who](const auto&, Point) {
                service->setMenuChooser(nullptr); // its own chooser and menu too
                service->release(menu);
                menu = nullptr;
                reached(who, "menu");
                return 0;
            });
            std::int64_t tag = 0;
            EXPECT_TRUE(service->popUpMenu(menu, Point{1, 1}, views[who], &tag));
            EXPECT_EQ(tag, 7);
        }
        armed = false;
    }

    std::unique_ptr<HeadlessViewService> service;
    Window* w = nullptr;
    std::array<View*, kRoles> views{};
    std::array<bool, kRoles> released{};
    std::vector<std::string> log;
    std::array<RecordingDelegate, kHost> delegates{RecordingDelegate{"back", &log},
                                                   RecordingDelegate{"inner", &log},
                                                   RecordingDelegate{"front", &log}};
    Relation relation = std::get<1>(GetParam());
    std::string callback = std::get<0>(GetParam());
    Menu* menu = nullptr;
    bool armed = false;
    bool fired = false;
};

TEST_P(ViewReleaseTest, ReleasedViewIsGoneAndTheOthersCarryOn) {
    std::array<int, kHost> drawsBefore{};
    for (int r = 0; r < kHost; ++r)
        drawsBefore[r] = delegates[r].draws;
    provoke();
    ASSERT_TRUE(fired) << "the callback never ran";
    EXPECT_FALSE(service->isView(views[relation.victim]));

    for (int r = 0; r < kHost && callback == "draw"; ++r) {
        if (inWindow(static_cast<Role>(r))) { // the rest of the batch is drawn
            EXPECT_GT(delegates[r].draws, drawsBefore[r]) << kRoleNames[r];
        }
    }

    if (released[kHost]) {
        // Its views stay, out of any window; the host takes nothing any more.
        EXPECT_EQ(service->display(views[kHost]), nullptr);
        key();
        send(EventType::mouseDown, kBack);
        for (int r = 0; r < kHost; ++r) {
            if (!released[r]) {
                EXPECT_EQ(service->window(views[r]), nullptr) << kRoleNames[r];
            }
        }
        return;
    }

    // The first responder is a view of the window, or nobody: then keys are the platform's.
    View* responder = service->firstResponder(w);
    if (responder) {
        EXPECT_EQ(service->window(responder), w);
    }
    const std::size_t passed = service->passedKeys().size();
    log.clear();
    key();
    if (responder) {
        EXPECT_EQ(log.size(), 1u);
    } else {
        EXPECT_EQ(service->passedKeys().size(), passed + 1);
    }
    ASSERT_TRUE(service->makeFirstResponder(w, nullptr));

    // Every view still in the window takes clicks, the wheel, keys and draws.
    for (int i = 0; i < kHost; ++i) {
        const Role r = static_cast<Role>(i);
        if (released[r])
            continue;
        if (!inWindow(r)) {
            EXPECT_TRUE(service->isView(views[r])) << kRoleNames[r];
            continue;
        }
        const std::string name = kRoleNames[r];
        log.clear();
        send(EventType::mouseDown, r);
        send(EventType::mouseUp, r);
        send(EventType::scrollWheel, r);
        ASSERT_TRUE(service->makeFirstResponder(w, views[r])) << name;
        key();
        ASSERT_TRUE(service->makeFirstResponder(w, nullptr)) << name;
        EXPECT_EQ(log,
                  (std::vector<std::string>{name + " down", name + " up", name + " wheel",
                                            name + " become", name + " key", name + " resign"}));
        const int draws = delegates[r].draws;
        service->setNeedsDisplay(views[r]);
        release(service->display(views[kHost]));
        EXPECT_EQ(delegates[r].draws, draws + 1) << name;
    }
}

std::string caseName(const ::testing::TestParamInfo<ViewReleaseTest::ParamType>& info) {
    std::string c = std::get<0>(info.param);
    c[0] = static_cast<char>(c[0] - 'a' + 'A');
    return c + "Releases" + std::get<1>(info.param).name;
}

// Timers and observers due in the same round, where the first stops the second.
TEST(CallbacksStoppingOneAnotherTest, TimerAndObserverStoppedByAnotherDoNotRun) {
    auto service = HeadlessViewService::create();
    std::vector<std::string> ran;
    Timer* second = nullptr;
    Timer* first = service->scheduleRepeatingTimer(0.01, [&] {
        ran.push_back("first timer");
        service->invalidate(second);
    });
    second = service->scheduleRepeatingTimer(0.01, [&] { ran.push_back("second timer"); });
    service->advanceClock(0.015);
    service->invalidate(first);

    ObserverToken* later = nullptr;
    ObserverToken* earlier =
        service->addObserver(Notification::applicationDidResignActive, nullptr, [&] {
            ran.push_back("first observer");
            service->removeObserver(later);
        });
    later = service->addObserver(Notification::applicationDidResignActive, nullptr,
                                 [&] { ran.push_back("second observer"); });
    service->postNotification(Notification::applicationDidResignActive, nullptr);
    service->removeObserver(earlier);
    EXPECT_EQ(ran, (std::vector<std::string>{"first timer", "first observer"}));
}

INSTANTIATE_TEST_SUITE_P(EveryCallback, ViewReleaseTest,
                         ::testing::Combine(::testing::ValuesIn(kCallbacks),
                                            ::testing::ValuesIn(kRelations)),
                         caseName);

} // namespace
