// The bundle's UI in a small LV2 host of ours on lilv and suil, on the private Xvfb: the panel
// in the host's window, a drag on GAIN arriving as touch, writes and touch end, host-side values
// moving the panel, and nothing left behind by closing; and the panel in a window of its own for
// a host that gives none, shown, hidden and closed.
#include "LilvPlugin.h"
#include "X11Fixture.h"

#include "MeterMode.h"
#include "PluginUris.h"
#include "Ports.h"

#include "Screenshot.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>

namespace trv::lv2::test {
namespace {

constexpr double kScale = 0.75;
constexpr int kWidth = 390, kHeight = 573;
constexpr int kScreenHeight = 480; // the fixture's Xvfb screen

int px(double base) {
    return static_cast<int>(base * kScale);
}
bool litCyan(std::uint32_t p) {
    return (p >> 8 & 0xFF) > (p >> 16 & 0xFF) + 25;
}
bool dark(std::uint32_t p) {
    return (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
}

int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// What the UI told the host: touches as "b<port>"/"e<port>", writes as "w<port>", in order,
// and the values written.
struct HostLog {
    std::string gestures;
    std::vector<std::pair<std::uint32_t, float>> writes;
    int resizes = 0;
};

void writePort(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
               const void* buffer) {
    auto* log = static_cast<HostLog*>(controller);
    if (protocol != 0 || size != sizeof(float))
        return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    log->writes.emplace_back(port, value);
    log->gestures += (log->gestures.empty() ? "w" : " w") + std::to_string(port);
}

void touchPort(SuilController controller, uint32_t port, bool grabbed) {
    auto* log = static_cast<HostLog*>(controller);
    log->gestures += (log->gestures.empty() ? "" : " ") + std::string(grabbed ? "b" : "e") +
                     std::to_string(port);
}

int resizeUi(LV2UI_Feature_Handle handle, int width, int height) {
    auto* log = static_cast<HostLog*>(handle);
    ++log->resizes;
    return width == kWidth && height == kHeight ? 0 : 1;
}

// The editor keeps its size when its window grows (a host resizes an X11 UI's window without
// telling it), so the UI asks hosts for a window the user cannot resize, as Ardour reads it.
TEST(Lv2UiDescription, AsksForAWindowTheUserCannotResize) {
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    const LilvPlugin* plugin = bundle.plugin(kStereoUri);
    ASSERT_TRUE(plugin);
    lilv_uis_free(lilv_plugin_get_uis(plugin)); // loads the UI's description, as hosts do
    LilvWorld* world = bundle.world;
    LilvNode* ui = lilv_new_uri(world, kUiUri);
    LilvNode* optional = lilv_new_uri(world, LV2_CORE__optionalFeature);
    LilvNode* noUserResize = lilv_new_uri(world, LV2_UI__noUserResize);
    EXPECT_TRUE(lilv_world_ask(world, ui, optional, noUserResize));
    lilv_node_free(noUserResize);
    lilv_node_free(optional);
    lilv_node_free(ui);
}

class Lv2UiInHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.ok());
        const LilvPlugin* plugin = bundle.plugin(kStereoUri);
        ASSERT_TRUE(plugin);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUiUri);
        char* bundlePath =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        char* binaryPath =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        uiBundle = bundlePath;
        uiBinary = binaryPath;
        lilv_free(bundlePath);
        lilv_free(binaryPath);
        lilv_uis_free(uis);
        host = suil_host_new(writePort, nullptr, nullptr, nullptr);
        suil_host_set_touch_func(host, touchPort);
    }
    void TearDown() override {
        if (instance)
            close();
        suil_host_free(host);
    }

    // The UI in a new host window, told every control value as hosts do, idle until painted.
    void open() {
        xcb_connection_t* c = input.connection();
        window = xcb_generate_id(c);
        const std::uint32_t values[] = {input.screen()->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, input.screen()->root, 0, 0, kWidth,
                          kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, input.screen()->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, window);
        input.sync();
        LV2UI_Resize resize{&log, resizeUi};
        const LV2_Feature parent{LV2_UI__parent,
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(window))};
        const LV2_Feature resizing{LV2_UI__resize, &resize};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* features[] = {&parent, &resizing, &idleFeature, nullptr};
        log.resizes = 0;
        instance = suil_instance_new(host, &log, LV2_UI__X11UI, kStereoUri, kUiUri, LV2_UI__X11UI,
                                     uiBundle.c_str(), uiBinary.c_str(), features);
        ASSERT_TRUE(instance) << "the UI did not open";
        opened.push_back(instance);
        EXPECT_EQ(log.resizes, 1);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(instance, LV2_UI__idleInterface));
        ASSERT_TRUE(idleInterface);
        for (std::uint32_t port = 0; port < kControlInputCount; ++port)
            send(port, defaultPortValue(port));
        ASSERT_TRUE(idleUntil([&] { return painted(); })) << "no panel in the window";
    }

    void close() { close(instance, window); }
    void close(SuilInstance*& ui, xcb_window_t parent) {
        opened.erase(std::find(opened.begin(), opened.end(), ui));
        suil_instance_free(ui);
        ui = nullptr;
        xcb_destroy_window(input.connection(), parent);
        input.sync();
    }

    void send(std::uint32_t port, float value) {
        suil_instance_port_event(instance, port, sizeof value, 0, &value);
    }

    // The host's idle calls to every open UI, about 60 a second, until `done` or five seconds
    // passed.
    bool idleUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            for (SuilInstance* ui : opened)
                EXPECT_EQ(idleInterface->idle(suil_instance_get_handle(ui)), 0);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return done();
    }
    // Idle long enough for two repaints.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        idleUntil([&] { return std::chrono::steady_clock::now() > end; });
    }

    std::uint32_t pixel(double x, double y) { return input.pixel(window, px(x), px(y)); }
    // The GR mode button, lit at the default meter mode.
    bool painted() { return litCyan(pixel(228, 338)); }
    void pointTo(double x, double y) { input.moveTo(px(x), px(y)); }

    XTestInput input;
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    std::string uiBundle, uiBinary;
    SuilHost* host = nullptr;
    SuilInstance* instance = nullptr;
    std::vector<SuilInstance*> opened;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    xcb_window_t window = 0;
    HostLog log;
};

TEST_F(Lv2UiInHost, ShowsThePanelInTheHostWindow) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The widget is the editor's window, the one child of the host's.
    xcb_connection_t* c = input.connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    ASSERT_TRUE(tree);
    ASSERT_EQ(xcb_query_tree_children_length(tree), 1);
    EXPECT_EQ(xcb_query_tree_children(tree)[0],
              static_cast<xcb_window_t>(
                  reinterpret_cast<std::uintptr_t>(suil_instance_get_widget(instance))));
    std::free(tree);

    const std::vector<std::uint32_t> shot = input.pixels(window, 0, 0, kWidth, kScreenHeight);
    ASSERT_EQ(shot.size(), std::size_t(kWidth) * kScreenHeight);
    const std::string path = ::testing::TempDir() + "lv2_ui.png";
    EXPECT_TRUE(writeScreenshot(shot, kWidth, kScreenHeight, path)) << path;
    const auto at = [&](double x, double y) {
        return shot[px(y) * kWidth + px(x)];
    };
    EXPECT_TRUE(litCyan(at(228, 338))) << std::hex << at(228, 338);  // GR: the default mode
    EXPECT_FALSE(litCyan(at(120, 338))) << std::hex << at(120, 338); // IN
    for (int x = 0; x < kWidth; ++x)
        EXPECT_TRUE(dark(shot[x])) << x;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x : {0, kWidth - 1})
            EXPECT_TRUE(dark(shot[y * kWidth + x])) << x << ", " << y;
}

TEST_F(Lv2UiInHost, ADragOnGainReachesTheHostAsTouchWritesAndRelease) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::uint32_t gain = 0;
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::gain), gain));
    pointTo(420, 472);
    input.press();
    for (int step = 1; step <= 4; ++step) {
        pointTo(420, 472 - 8.0 * step);
        ASSERT_TRUE(idleUntil([&] { return log.writes.size() == std::size_t(step); }))
            << "move " << step;
    }
    input.release();
    ASSERT_TRUE(idleUntil([&] { return log.gestures.find(" e") != std::string::npos; }));
    const std::string g = std::to_string(gain);
    EXPECT_EQ(log.gestures, "b" + g + " w" + g + " w" + g + " w" + g + " w" + g + " e" + g);
    float last = defaultPortValue(gain);
    for (const auto& [port, value] : log.writes) {
        EXPECT_EQ(port, gain);
        EXPECT_GE(value, last); // dragged up: louder, in dB
        EXPECT_LE(value, 36.0f);
        last = value;
    }
    EXPECT_GT(last, defaultPortValue(gain));
}

// The host's values and the meter reach the panel: Meter Mode lights IN, Gain at 0 dB turns
// the knob, a reading of the mode shown moves the needle.
TEST_F(Lv2UiInHost, HostSideValuesMoveThePanel) {
    ASSERT_NO_FATAL_FAILURE(open());
    const auto knob = [&] {
        return input.pixels(window, px(370), px(420), px(100), px(100));
    };
    const std::vector<std::uint32_t> knobBefore = knob();
    std::uint32_t port = 0;
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::meterMode), port));
    send(port, 0.0f);
    EXPECT_TRUE(idleUntil([&] { return litCyan(pixel(120, 338)); })) << "IN not lit";
    EXPECT_FALSE(litCyan(pixel(228, 338)));
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::gain), port));
    send(port, 0.0f);
    EXPECT_TRUE(idleUntil([&] { return knob() != knobBefore; })) << "GAIN knob unmoved";
    EXPECT_TRUE(log.writes.empty()) << "a host-side value was written back";
}

// Hosts send an output port only when its value changes (Ardour does): a steady reading, sent
// once, must stay on the meter rather than fall back to "no reading" after half a second.
TEST_F(Lv2UiInHost, ASteadyMeterReadingStaysShown) {
    ASSERT_NO_FATAL_FAILURE(open());
    const auto meter = [&] {
        return input.pixels(window, px(43), px(78), px(434), px(237));
    };
    const std::vector<std::uint32_t> noReading = meter();
    send(kMeterModePort, static_cast<float>(kMeterModeGainReduction));
    send(kMeterPort, 6.0f);
    ASSERT_TRUE(idleUntil([&] { return meter() != noReading; })) << "the reading never showed";
    settle();
    const std::vector<std::uint32_t> shown = meter();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    idleUntil([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_TRUE(meter() == shown) << "the steady reading was dropped";
}

TEST_F(Lv2UiInHost, ClosingAndReopeningLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(open());
    close();
    const int descriptors = openDescriptors();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(open());
        close();
        EXPECT_EQ(openDescriptors(), descriptors) << "the X connection was left open";
    }
    EXPECT_TRUE(log.gestures.empty());
}

// Two UIs in one process share one X connection, and the second keeps painting and editing
// when the first closes.
TEST_F(Lv2UiInHost, TwoUisShareOneConnection) {
    const int before = openDescriptors();
    ASSERT_NO_FATAL_FAILURE(open());
    const int one = openDescriptors();
    SuilInstance* first = instance;
    const xcb_window_t firstWindow = window;
    instance = nullptr;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(openDescriptors(), one);
    EXPECT_GT(one, before);
    close(first, firstWindow);
    std::uint32_t port = 0;
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::meterMode), port));
    send(port, 2.0f);
    EXPECT_TRUE(idleUntil([&] { return !litCyan(pixel(228, 338)); })) << "second UI not painting";
}

// Hosts that only show a UI in a window of its own (console jalv) find it by this description:
// the UI shows itself and runs on idle calls, and needs no host window.
TEST(Lv2UiDescription, OffersToShowItselfWithoutAHostWindow) {
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    const LilvPlugin* plugin = bundle.plugin(kStereoUri);
    ASSERT_TRUE(plugin);
    lilv_uis_free(lilv_plugin_get_uis(plugin));
    LilvWorld* world = bundle.world;
    LilvNode* ui = lilv_new_uri(world, kUiUri);
    const struct {
        const char* predicate;
        const char* object;
        bool stated;
    } cases[] = {{LV2_CORE__extensionData, LV2_UI__showInterface, true},
                 {LV2_CORE__extensionData, LV2_UI__idleInterface, true},
                 {LV2_CORE__optionalFeature, LV2_UI__parent, true},
                 {LV2_CORE__requiredFeature, LV2_UI__parent, false}};
    for (const auto& c : cases) {
        LilvNode* predicate = lilv_new_uri(world, c.predicate);
        LilvNode* object = lilv_new_uri(world, c.object);
        EXPECT_EQ(lilv_world_ask(world, ui, predicate, object), c.stated)
            << c.predicate << " " << c.object;
        lilv_node_free(object);
        lilv_node_free(predicate);
    }
    lilv_node_free(ui);
}

// The UI opened as console jalv opens it: ui:parent given as null, no ui:resize; shown, hidden
// and closed through its own top-level window, which a window manager would frame (the tests run
// none, so the window stays a child of the root).
class Lv2UiShown : public Lv2UiInHost {
protected:
    struct Shown {
        SuilInstance* instance = nullptr;
        xcb_window_t window = 0;
        int lastIdle = 0;
    };

    void TearDown() override {
        for (Shown& ui : shown)
            if (ui.instance)
                suil_instance_free(ui.instance);
        Lv2UiInHost::TearDown();
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = *static_cast<std::vector<std::string>*>(handle);
        const auto it = std::find(uris.begin(), uris.end(), uri);
        if (it != uris.end())
            return static_cast<LV2_URID>(it - uris.begin() + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    // `title`: the window title the host gives among its options, if any.
    Shown& openShown(const char* pluginUri = kStereoUri, const char* title = nullptr) {
        const LV2_Feature parent{LV2_UI__parent, nullptr};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        LV2_URID_Map map{&uris, mapUri};
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, mapUri(&uris, LV2_UI__updateRate), sizeof(float),
             mapUri(&uris, LV2_ATOM__Float), &kUpdateRate},
            {LV2_OPTIONS_INSTANCE, 0, mapUri(&uris, LV2_UI__windowTitle),
             title ? std::uint32_t(std::strlen(title) + 1) : 0, mapUri(&uris, LV2_ATOM__String),
             title},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        const LV2_Feature mapping{LV2_URID__map, &map};
        const LV2_Feature optionList{
            LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(title ? options : options + 2)};
        const LV2_Feature* features[] = {&parent, &idleFeature, &mapping, &optionList, nullptr};
        Shown ui;
        ui.instance = suil_instance_new(host, &log, nullptr, pluginUri, kUiUri, LV2_UI__X11UI,
                                        uiBundle.c_str(), uiBinary.c_str(), features);
        EXPECT_TRUE(ui.instance) << "the UI did not open without a host window";
        if (ui.instance) {
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(
                suil_instance_extension_data(ui.instance, LV2_UI__idleInterface));
            showInterface = static_cast<const LV2UI_Show_Interface*>(
                suil_instance_extension_data(ui.instance, LV2_UI__showInterface));
            EXPECT_TRUE(idleInterface && showInterface);
            ui.window = static_cast<xcb_window_t>(
                reinterpret_cast<std::uintptr_t>(suil_instance_get_widget(ui.instance)));
            for (std::uint32_t port = 0; port < kControlInputCount; ++port) {
                const float value = defaultPortValue(port);
                suil_instance_port_event(ui.instance, port, sizeof value, 0, &value);
            }
        }
        shown.push_back(ui);
        return shown.back();
    }
    void free(Shown& ui) {
        suil_instance_free(ui.instance);
        ui.instance = nullptr;
        input.sync();
    }

    int show(const Shown& ui) { return showInterface->show(suil_instance_get_handle(ui.instance)); }
    int hide(const Shown& ui) { return showInterface->hide(suil_instance_get_handle(ui.instance)); }
    // Every open UI's idle call, about 60 a second, until `done` or five seconds passed.
    bool idleShownUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            for (Shown& ui : shown)
                if (ui.instance)
                    ui.lastIdle = idleInterface->idle(suil_instance_get_handle(ui.instance));
            if (done() || std::chrono::steady_clock::now() > end)
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    void settleShown() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        idleShownUntil([&] { return std::chrono::steady_clock::now() > end; });
    }

    void sendTo(const Shown& ui, std::uint32_t port, float value) {
        suil_instance_port_event(ui.instance, port, sizeof value, 0, &value);
    }
    bool lit(const Shown& ui, double x, double y) {
        return litCyan(input.pixel(ui.window, px(x), px(y)));
    }
    bool panelShown(const Shown& ui) { return lit(ui, 228, 338); } // GR, the default mode
    std::uint8_t mapState(xcb_window_t w) {
        xcb_connection_t* c = input.connection();
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const std::uint8_t state = a ? a->map_state : 0xFF;
        std::free(a);
        return state;
    }
    // The UI's requests go on a connection of its own, which the server handles in its own time.
    bool becomes(xcb_window_t w, std::uint8_t state) {
        return idleShownUntil([&] { return mapState(w) == state; });
    }
    xcb_atom_t atom(const char* name) {
        xcb_connection_t* c = input.connection();
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    std::vector<std::uint8_t> property(xcb_window_t w, xcb_atom_t name) {
        xcb_connection_t* c = input.connection();
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::vector<std::uint8_t> bytes;
        if (r) {
            const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(r));
            bytes.assign(data, data + xcb_get_property_value_length(r));
        }
        std::free(r);
        return bytes;
    }
    std::vector<std::uint32_t> words(xcb_window_t w, xcb_atom_t name) {
        const std::vector<std::uint8_t> bytes = property(w, name);
        std::vector<std::uint32_t> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    std::string text(xcb_window_t w, xcb_atom_t name) {
        const std::vector<std::uint8_t> bytes = property(w, name);
        return std::string(bytes.begin(), bytes.end());
    }
    // What a window manager sends when its close button is pressed.
    void closeByWindowManager(const Shown& ui) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = ui.window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(input.connection(), 0, ui.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        input.sync();
    }
    std::vector<xcb_window_t> rootChildren() {
        xcb_connection_t* c = input.connection();
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(c, xcb_query_tree(c, input.screen()->root), nullptr);
        std::vector<xcb_window_t> children;
        if (tree)
            children.assign(xcb_query_tree_children(tree),
                            xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
        std::free(tree);
        return children;
    }
    xcb_window_t parentOf(xcb_window_t w) {
        xcb_connection_t* c = input.connection();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        std::free(tree);
        return parent;
    }

    static constexpr float kUpdateRate = 30.0f;
    const LV2UI_Show_Interface* showInterface = nullptr;
    std::vector<std::string> uris;
    std::deque<Shown> shown; // references stay valid as more open
};

TEST_F(Lv2UiShown, ShowsThePanelInATopLevelWindowOfItsOwn) {
    // The plug-in's name, or the host's title (as UTF-8, and in Latin-1 for old window managers).
    const struct {
        const char* uri;
        const char* hostTitle;
        const char* title;
        const char* latin1;
    } plugins[] = {{kStereoUri, nullptr, "Zel TorVex", "Zel TorVex"},
                   {kMonoUri, nullptr, "Zel TorVex Mono", "Zel TorVex Mono"},
                   {kStereoUri, "Bus 2 \xE2\x80\x94 Caf\xC3\xA9", "Bus 2 \xE2\x80\x94 Caf\xC3\xA9",
                    "Bus 2 ? Caf\xE9"}};
    for (const auto& plugin : plugins) {
        SCOPED_TRACE(plugin.title);
        Shown& ui = openShown(plugin.uri, plugin.hostTitle);
        ASSERT_TRUE(ui.instance);
        EXPECT_EQ(parentOf(ui.window), input.screen()->root);
        EXPECT_EQ(mapState(ui.window), XCB_MAP_STATE_UNMAPPED) << "shown before the host asked";
        EXPECT_EQ(text(ui.window, XCB_ATOM_WM_NAME), plugin.latin1);
        EXPECT_EQ(text(ui.window, atom("_NET_WM_NAME")), plugin.title);
        const std::vector<std::uint32_t> protocols = words(ui.window, atom("WM_PROTOCOLS"));
        EXPECT_NE(std::find(protocols.begin(), protocols.end(), atom("WM_DELETE_WINDOW")),
                  protocols.end());
        // The panel's size, kept: minimum, maximum and base size all of it.
        const std::vector<std::uint32_t> hints = words(ui.window, XCB_ATOM_WM_NORMAL_HINTS);
        ASSERT_EQ(hints.size(), 18u);
        for (int field : {5, 7, 15})
            EXPECT_EQ(hints[field], std::uint32_t(kWidth)) << field;
        for (int field : {6, 8, 16})
            EXPECT_EQ(hints[field], std::uint32_t(kHeight)) << field;

        EXPECT_EQ(show(ui), 0);
        ASSERT_TRUE(idleShownUntil([&] { return panelShown(ui); })) << "no panel in the window";
        EXPECT_EQ(mapState(ui.window), XCB_MAP_STATE_VIEWABLE);
        EXPECT_EQ(input.rootGeometry(ui.window).width, kWidth);
        EXPECT_EQ(input.rootGeometry(ui.window).height, kHeight);
        EXPECT_EQ(ui.lastIdle, 0);
        const std::vector<std::uint32_t> shot =
            input.pixels(ui.window, 0, 0, kWidth, kScreenHeight);
        ASSERT_EQ(shot.size(), std::size_t(kWidth) * kScreenHeight);
        const std::string path = ::testing::TempDir() + "lv2_ui_shown.png";
        EXPECT_TRUE(writeScreenshot(shot, kWidth, kScreenHeight, path)) << path;
        EXPECT_FALSE(litCyan(shot[px(338) * kWidth + px(120)])); // IN
        for (int x = 0; x < kWidth; ++x)
            EXPECT_TRUE(dark(shot[x])) << x;
        free(ui);
    }
}

// Hidden by the host, shown again, closed by the window manager's close button (reported by
// idle until the host shows it again), reopened: each time the panel paints what it was sent.
TEST_F(Lv2UiShown, HidesShowsAndReportsTheWindowManagersClose) {
    Shown& ui = openShown();
    ASSERT_TRUE(ui.instance);
    ASSERT_EQ(show(ui), 0);
    ASSERT_TRUE(idleShownUntil([&] { return panelShown(ui); }));

    EXPECT_EQ(hide(ui), 0);
    EXPECT_TRUE(becomes(ui.window, XCB_MAP_STATE_UNMAPPED)) << "hidden, still mapped";
    std::uint32_t meterMode = 0;
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::meterMode), meterMode));
    sendTo(ui, meterMode, 0.0f); // IN, while hidden
    settleShown();
    EXPECT_EQ(ui.lastIdle, 0) << "a hide by the host is no close";
    EXPECT_EQ(show(ui), 0);
    EXPECT_TRUE(idleShownUntil([&] { return lit(ui, 120, 338); })) << "not painted after show";
    EXPECT_FALSE(lit(ui, 228, 338));

    closeByWindowManager(ui);
    EXPECT_TRUE(idleShownUntil([&] { return ui.lastIdle != 0; })) << "the close was not reported";
    EXPECT_TRUE(becomes(ui.window, XCB_MAP_STATE_UNMAPPED)) << "the closed window stayed";
    settleShown();
    EXPECT_NE(ui.lastIdle, 0) << "closed, yet idle reports the UI open";

    sendTo(ui, meterMode, 2.0f); // OUT, while closed
    EXPECT_EQ(show(ui), 0);
    EXPECT_TRUE(idleShownUntil([&] { return lit(ui, 336, 338); })) << "not painted on reopening";
    EXPECT_EQ(mapState(ui.window), XCB_MAP_STATE_VIEWABLE);
    EXPECT_EQ(ui.lastIdle, 0);
    EXPECT_TRUE(log.writes.empty());
}

// Two at once, placed side by side as a window manager would: closing one leaves the other
// open and painting, also once the first is freed.
TEST_F(Lv2UiShown, TwoWindowsAtOnce) {
    openShown(kStereoUri);
    openShown(kMonoUri);
    Shown& first = shown[0];
    Shown& second = shown[1];
    ASSERT_TRUE(first.instance && second.instance);
    EXPECT_NE(first.window, second.window);
    const std::uint32_t x = 250;
    xcb_configure_window(input.connection(), second.window, XCB_CONFIG_WINDOW_X, &x);
    ASSERT_EQ(show(first), 0);
    ASSERT_EQ(show(second), 0);
    ASSERT_TRUE(idleShownUntil([&] { return panelShown(first) && panelShown(second); }));

    closeByWindowManager(first);
    EXPECT_TRUE(idleShownUntil([&] { return first.lastIdle != 0; }));
    EXPECT_EQ(second.lastIdle, 0);
    EXPECT_TRUE(becomes(first.window, XCB_MAP_STATE_UNMAPPED));
    EXPECT_EQ(mapState(second.window), XCB_MAP_STATE_VIEWABLE);
    free(first);
    std::uint32_t meterMode = 0;
    ASSERT_TRUE(controlPortOf(idOf(trv::Parameter::meterMode), meterMode));
    sendTo(second, meterMode, 0.0f);
    EXPECT_TRUE(idleShownUntil([&] { return lit(second, 120, 338); })) << "second not painting";
    EXPECT_EQ(second.lastIdle, 0);
}

// Freed shown, hidden or closed, a UI leaves no window and no X connection; the next one opens
// and paints (nothing of the last one's run loop is still in use).
TEST_F(Lv2UiShown, FreeingLeavesNothingBehind) {
    {
        Shown& warm = openShown(); // the process's one-time setup (fonts) out of the count
        ASSERT_TRUE(warm.instance);
        free(warm);
    }
    const int descriptors = openDescriptors();
    const std::vector<xcb_window_t> windows = rootChildren();
    for (const char* how : {"shown", "hidden", "closed", "never shown"}) {
        SCOPED_TRACE(how);
        Shown& ui = openShown();
        ASSERT_TRUE(ui.instance);
        if (std::strcmp(how, "never shown") != 0) {
            ASSERT_EQ(show(ui), 0);
            ASSERT_TRUE(idleShownUntil([&] { return panelShown(ui); }));
        }
        if (std::strcmp(how, "hidden") == 0)
            hide(ui);
        if (std::strcmp(how, "closed") == 0) {
            closeByWindowManager(ui);
            EXPECT_TRUE(idleShownUntil([&] { return ui.lastIdle != 0; }));
        }
        free(ui);
        // The server handles another client's requests and its leaving in its own time.
        EXPECT_TRUE(idleShownUntil([&] { return rootChildren() == windows; }))
            << "a window was left";
        EXPECT_EQ(openDescriptors(), descriptors) << "an X connection was left open";
    }
    EXPECT_TRUE(log.gestures.empty());
}

} // namespace
} // namespace trv::lv2::test
