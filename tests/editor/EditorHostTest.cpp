// The editor needs nothing of the plug-in but its EditorHost: a host object that is no VST3
// component shows the panel, takes a drag as one gesture and gets its reference back.
#include "trv/editor/EditorHost.h"
#include "trv/editor/Editor.h"
#include "trv/editor/EditorHeadless.h"

#include "ParameterTable.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Event.h"
#include "zel/platform/Font.h"
#include "zel/platform/HeadlessViewService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace trv::vst3 {
namespace {

using namespace Steinberg;

class FakeHost final : public EditorHost {
public:
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override {
        const auto found = values.find(id);
        return found != values.end() ? found->second : 0.0;
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
        values[id] = value;
        return kResultOk;
    }
    tresult beginEdit(ParamID id) override { return note("begin", id); }
    tresult performEdit(ParamID id, ParamValue) override { return note("perform", id); }
    tresult endEdit(ParamID id) override { return note("end", id); }
    std::optional<MeterReading> readMeter() const override { return std::nullopt; }
    FUnknown* editorHostContext() const override { return nullptr; }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult note(const char* what, ParamID id) {
        log.push_back(std::string(what) + " " + std::to_string(id));
        return kResultOk;
    }

    std::map<ParamID, double> values;
    std::vector<std::string> log;
    uint32 references = 1;
};

TEST(EditorHost, AnyImplementationDrivesTheEditor) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    zel::platform::View* hostView = service->createHostView({520, 764});

    FakeHost host;
    for (const ParameterRow& row : kParameterTable)
        host.values[row.id] = row.runtimeDefault;
    {
        IPtr<IPlugView> editor = owned(createEditor(&host));
        ASSERT_TRUE(editor);
        EXPECT_EQ(host.references, 2u);
        ViewRect r{0, 0, 520, 764};
        editor->onSize(&r);
        FUnknownPtr<IEditorHeadless> headless(editor);
        ASSERT_TRUE(headless);
        ASSERT_EQ(headless->attachToView(hostView), kResultOk);

        // A click on the lock unlocks the detents; then a drag up the GAIN knob.
        const auto send = [&](zel::platform::EventType type, float x, float y) {
            zel::platform::Event e;
            e.type = type;
            e.clickCount = 1;
            e.locationInWindow = {x, y};
            service->sendEvent(hostView, e);
        };
        send(zel::platform::EventType::mouseDown, 480, 680);
        send(zel::platform::EventType::mouseUp, 480, 680);
        const Vst::ParamID gain = idOf(Parameter::gain);
        host.values[gain] = 0.5;
        send(zel::platform::EventType::mouseDown, 420, 472);
        send(zel::platform::EventType::mouseDragged, 420, 452);
        send(zel::platform::EventType::mouseUp, 420, 452);
        EXPECT_NEAR(host.values[gain], 0.6, 1e-12);
        EXPECT_EQ(host.log, (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
        EXPECT_EQ(editor->removed(), kResultOk);
    }
    EXPECT_EQ(host.references, 1u);
    service.reset();
    ZelSetViewService(nullptr);
}

} // namespace
} // namespace trv::vst3
