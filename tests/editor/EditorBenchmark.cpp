// One full paint of the editor, as its 40 ms timer asks for it, at the opening scale (0.75)
// and at a HiDPI host's (content scale 2, drawn at 1.5).
#include "ComponentDriver.h"
#include "trv/vst3/EditorHeadless.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Font.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"

#include <benchmark/benchmark.h>

using namespace Steinberg;

namespace {

void paint(benchmark::State& state) {
    const float contentScale = static_cast<float>(state.range(0)) / 2;
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    trv::vst3::test::ComponentDriver driver;
    IPtr<IPlugView> view = owned(driver.component->createView(Vst::ViewType::kEditor));
    FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(contentScale);
    ViewRect r{};
    view->getSize(&r);
    zel::platform::View* host = service->createHostView({double(r.right), double(r.bottom)});
    FUnknownPtr<trv::vst3::IEditorHeadless>(view)->attachToView(host);
    for (auto _ : state) {
        service->advanceClock(0.04); // the timer tick invalidates the window
        zel::platform::release(service->display(host));
    }
    view->removed();
    view = nullptr;
    ZelSetViewService(nullptr);
}
BENCHMARK(paint)->Arg(2)->Arg(4)->ArgName("contentScaleTimes2")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
