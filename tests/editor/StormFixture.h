#pragma once

#include "AudioThread.h"
#include "HostHarness.h"
#include "RecordingHandler.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace trv::vst3::test {

// A storm of the user's input and the host's actions against the built bundle's editor in a host
// window, with audio running, whatever the window system: presses, drags that leave the window,
// other buttons, wheel notches with and without modifiers, double clicks, keys, focus changes,
// host-side value changes, content-scale changes, the host window hidden and shown, and the
// editor closed and reopened in the middle of a drag. Seeded and reproducible in the actions it
// takes (ZTV_STORM_SEED, default 1; ZTV_STORM_STEPS, default `defaultSteps`).
// After every action: every parameter's gestures are whole (one end per begin, performs only in
// between, values finite in [0, 1]); after a close what the host checks holds (`closed`); after
// a reopen or a remap the panel is painted. A failure prints the seed and the last actions.
// A window system's form gives the host window at the screen's top-left and the input; points
// are in the host window's pixels.
class StormFixture : public ::testing::Test {
protected:
    enum class Modifier { none, shift, control };
    // The keys the storm types: Return, Tab, Escape, a, Up and space.
    static constexpr int kKeys = 6;
    // Where the focus goes: the host's window, the editor's, or none of them.
    enum class Focus { host, editor, none };

    void SetUp() override;
    void TearDown() override;
    // Opens the editor, takes `steps` actions and checks that the editor took some input.
    void run(long defaultSteps);

    // The host's window, shown, and `view` made and attached to it.
    virtual void openWindow() = 0;
    // The view removed, then its window destroyed.
    virtual void closeWindow() = 0;
    // After a close: nothing is left with the host.
    virtual void closed() = 0;
    // 0xRRGGBB of the host window's pixel as the screen shows it.
    virtual std::uint32_t pixel(int x, int y) = 0;
    // Delivers what was sent and runs the host's loop a moment.
    virtual void pump() = 0;
    // Runs the host's loop until `done` or `seconds` passed; returns done().
    virtual bool runUntil(const std::function<bool()>& done, double seconds) = 0;
    virtual std::pair<int, int> screenSize() const = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void press() = 0;
    virtual void release() = 0;
    virtual void releaseButtons() = 0;
    // A click of the middle (2) or right (3) button.
    virtual void clickButton(int button) = 0;
    virtual void wheel(bool up, Modifier held) = 0;
    virtual void doubleClick() = 0;
    virtual void tapKey(int which) = 0;
    virtual void focus(Focus where) = 0;
    virtual void hideAndShow() = 0;

    void open();
    void close();
    // The panel's edge is dark and one of its meter mode buttons lit.
    bool painted();
    void expectPainted(const char* after);
    // Host units per base unit, as the editor has it now.
    double scale();
    int px(double base) { return static_cast<int>(base * scale()); }

    std::unique_ptr<trv::host::PluginInstance> plugin;
    Steinberg::IPtr<RecordingHandler> edits = Steinberg::owned(new RecordingHandler());
    Steinberg::IPtr<Steinberg::IPlugView> view;

private:
    void checkEdits();
    std::pair<int, int> onControl(std::size_t count = 10);
    std::pair<int, int> somewhere();
    int pick(std::size_t n) { return static_cast<int>(random() % n); }
    void note(long step, const std::string& what);
    std::string recentActions() const;
    std::pair<int, int> pointTo(long step, const std::string& what, std::pair<int, int> at);
    void act(long step);

    std::unique_ptr<AudioThread> audio;
    std::vector<Steinberg::Vst::ParamID> ids;
    std::map<Steinberg::Vst::ParamID, bool> gestureOpen;
    std::size_t checked = 0;
    std::mt19937_64 random;
    std::deque<std::string> recent;
};

} // namespace trv::vst3::test
