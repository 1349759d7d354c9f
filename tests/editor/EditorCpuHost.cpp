// Not a test: the built bundle's editor open in a host window on the private Xvfb for a while,
// so that scripts/measure-editor-cpu.sh can read what the host process and the X server spend.
//   ZTV_CPU_SECONDS  how long the host's run loop runs once the panel shows (default 12)
//   ZTV_CPU_METER    "moving": a thread processes a tone with bursts at the audio rate, so the
//                    meter shows a level (the needle settles on it); "swinging": the same with
//                    its level swept up and down every two seconds, so the needle never rests;
//                    otherwise nothing is processed and the needle rests
//   ZTV_CPU_SCALE    the host's content scale (default 1: the panel at 0.75; 2 draws it at 1.5)
// Prints "ready" once the panel shows.
#include "HostHarness.h"
#include "X11Host.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;

TEST(EditorCpuHost, RunsTheOpenEditor) {
    const char* secondsText = std::getenv("ZTV_CPU_SECONDS");
    const double seconds = secondsText ? std::atof(secondsText) : 12.0;
    const char* meter = std::getenv("ZTV_CPU_METER");
    const bool swinging = meter && std::strcmp(meter, "swinging") == 0;
    const bool moving = swinging || (meter && std::strcmp(meter, "moving") == 0);
    const char* scaleText = std::getenv("ZTV_CPU_SCALE");
    const float scale = scaleText ? static_cast<float>(std::atof(scaleText)) : 1.0f;

    XTestInput input;
    ASSERT_TRUE(input.ok());
    TestRunLoop loop;
    IPtr<X11Host> host = owned(new X11Host(loop));
    auto plugin = startBundle(2, Vst::kSample64, kBlock, kRate);
    ASSERT_TRUE(plugin);
    IPtr<IPlugView> view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
    ASSERT_TRUE(view);
    if (scale != 1.0f) {
        ASSERT_EQ(FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(scale),
                  kResultOk);
    }
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    const xcb_window_t window = createHostWindow(input, 0, 0, size.getWidth(), size.getHeight());
    ASSERT_EQ(view->setFrame(host), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)),
                             kPlatformTypeX11EmbedWindowID),
              kResultOk);
    ASSERT_TRUE(host->settle(60)); // slow under callgrind

    // The audio thread of a host: one block every 256 frames of wall-clock time.
    std::atomic<bool> stop{false};
    std::thread audio;
    if (moving) {
        audio = std::thread([&] {
            const Planar<double> signal = testSignal<double>(2, kBlock, kRate);
            Planar<double> block = signal, output;
            long blocks = 0;
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(kBlock / kRate));
            auto due = std::chrono::steady_clock::now();
            while (!stop) {
                const double t = double(blocks++) * kBlock / kRate;
                const double gain = 0.05 + 0.95 * (0.5 + 0.5 * std::sin(3.141592653589793 * t));
                for (std::size_t c = 0; c < signal.size(); ++c)
                    for (std::size_t i = 0; i < signal[c].size(); ++i)
                        block[c][i] = swinging ? gain * signal[c][i] : signal[c][i];
                runBlock(*plugin, block, output);
                due += period;
                std::this_thread::sleep_until(due);
            }
        });
    }
    std::printf("ready\n");
    std::fflush(stdout);
    host->runUntil([] { return false; }, seconds);
    stop = true;
    if (audio.joinable())
        audio.join();
    view->removed();
    view->setFrame(nullptr);
    view = nullptr;
    xcb_destroy_window(input.connection(), window);
    input.sync();
}

} // namespace
} // namespace trv::vst3::test
