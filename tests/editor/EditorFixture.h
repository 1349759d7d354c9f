#pragma once

#include "ComponentDriver.h"
#include "RecordingHandler.h"
#include "trv/vst3/EditorHeadless.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "zel/platform/HeadlessViewService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trv::vst3::test {

// An editor of a real component, attached at scale 1 (520 by 764) to a headless host view
// through the editor's own interface; events are given in base units.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A detached editor of `c`, sized to scale 1.
    static Steinberg::IPtr<Steinberg::IPlugView> makeEditor(Component* c);
    static Steinberg::tresult attach(Steinberg::IPlugView* editor, zel::platform::View* host);

    zel::platform::Event mouse(zel::platform::EventType type, float x, float y,
                               std::uint64_t flags = 0, int clicks = 1) const;
    void press(float x, float y, std::uint64_t flags = 0, int clicks = 1);
    void moveTo(float x, float y, std::uint64_t flags = 0);
    void release(float x, float y);
    void click(float x, float y, std::uint64_t flags = 0, int clicks = 1) {
        press(x, y, flags, clicks);
        release(x, y);
    }
    void wheel(float x, float y, double delta, bool precise, std::uint64_t flags = 0);
    void key(std::uint16_t keyCode);

    double value(Steinberg::Vst::ParamID id) { return component()->getParamNormalized(id); }
    Component* component() { return driver->component; }

    // The panel as drawn now, and one pixel of it (straight, not premultiplied: r, g, b, a).
    struct Pixel {
        int r, g, b, a;
    };
    Pixel pixel(float x, float y);
    void repaint();

    std::unique_ptr<zel::platform::HeadlessViewService> service;
    zel::platform::View* host = nullptr;
    std::unique_ptr<ComponentDriver> driver;
    Steinberg::IPtr<RecordingHandler> handler;
    Steinberg::IPtr<Steinberg::IPlugView> editor;
    double scale = 1.0;
    std::vector<std::uint8_t> image;
    int imageWidth = 0;
    std::size_t imageStride = 0;
};

} // namespace trv::vst3::test
