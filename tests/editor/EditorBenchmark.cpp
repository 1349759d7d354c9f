// One paint of the editor, as its 40 ms timer asks for it, at the opening scale (0.75) and at a
// HiDPI host's (content scale 2, drawn at 1.5): with nothing changed since the last, with a new
// meter reading, and with a knob turned (the whole panel drawn).
#include "ComponentDriver.h"
#include "ComponentTestAccess.h"
#include "trv/vst3/EditorHeadless.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Font.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"

#include <benchmark/benchmark.h>

using namespace Steinberg;

namespace {

enum Change { nothing, reading, knob };

void paint(benchmark::State& state) {
    const float contentScale = static_cast<float>(state.range(0)) / 2;
    const auto change = static_cast<Change>(state.range(1));
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    trv::vst3::test::ComponentDriver driver;
    IPtr<IPlugView> view = owned(driver.component->createView(Vst::ViewType::kEditor));
    FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(contentScale);
    ViewRect r{};
    view->getSize(&r);
    zel::platform::View* host = service->createHostView({double(r.right), double(r.bottom)});
    FUnknownPtr<trv::vst3::IEditorHeadless>(view)->attachToView(host);
    trv::vst3::Component& component = *driver.component;
    int n = 0;
    for (auto _ : state) {
        const bool odd = ++n % 2;
        if (change == reading)
            trv::vst3::ComponentTestAccess::publishMeter(
                component, odd ? 3.0 : 9.0, trv::kMeterModeGainReduction, trv::meterClockMs());
        else if (change == knob)
            component.setParamNormalized(0, odd ? 0.25 : 0.75);
        service->advanceClock(0.04); // the timer tick invalidates the window
        zel::platform::release(service->display(host));
    }
    view->removed();
    view = nullptr;
    ZelSetViewService(nullptr);
}
BENCHMARK(paint)
    ->ArgsProduct({{2, 4}, {nothing, reading, knob}})
    ->ArgNames({"contentScaleTimes2", "change"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
