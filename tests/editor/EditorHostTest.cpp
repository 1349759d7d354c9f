// The editor needs nothing of the plug-in but its EditorHost, and no plug-in format at all: a
// host object of plain types shows the panel, takes a drag as one gesture and decides on a
// resize.
#include "trv/editor/EditorHost.h"
#include "trv/editor/Editor.h"

#include "ParameterTable.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Event.h"
#include "zel/platform/Font.h"
#include "zel/platform/HeadlessViewService.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trv::editor {
namespace {

class FakeHost final : public EditorHost {
public:
    double getParamNormalized(std::uint32_t id) override {
        const auto found = values.find(id);
        return found != values.end() ? found->second : 0.0;
    }
    void setParamNormalized(std::uint32_t id, double value) override { values[id] = value; }
    void beginEdit(std::uint32_t id) override { note("begin", id); }
    void performEdit(std::uint32_t id, double) override { note("perform", id); }
    void endEdit(std::uint32_t id) override { note("end", id); }
    std::optional<MeterReading> readMeter() const override { return std::nullopt; }
    bool resizeView(Rect& r) override {
        asked.push_back(r);
        if (grant)
            r = *grant;
        return accept;
    }

    void note(const char* what, std::uint32_t id) {
        log.push_back(std::string(what) + " " + std::to_string(id));
    }

    std::map<std::uint32_t, double> values;
    std::vector<std::string> log;
    std::vector<Rect> asked;
    bool accept = true;
    std::optional<Rect> grant; // the size the host gives instead of the one asked for
};

class EditorCore : public ::testing::Test {
protected:
    void SetUp() override {
        zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
        service = zel::platform::HeadlessViewService::create();
        ZelSetViewService(service.get());
        hostView = service->createHostView({520, 764});
        for (const ParameterRow& row : kParameterTable)
            host.values[row.id] = row.runtimeDefault;
    }
    void TearDown() override {
        service.reset();
        ZelSetViewService(nullptr);
    }
    void send(zel::platform::EventType type, float x, float y) {
        zel::platform::Event e;
        e.type = type;
        e.clickCount = 1;
        e.locationInWindow = {x, y};
        service->sendEvent(hostView, e);
    }

    std::unique_ptr<zel::platform::HeadlessViewService> service;
    zel::platform::View* hostView = nullptr;
    FakeHost host;
};

TEST_F(EditorCore, AnyImplementationDrivesTheEditor) {
    Editor editor(host);
    ASSERT_EQ(editor.onSize({0, 0, 520, 764}), Result::ok);
    ASSERT_EQ(editor.attachToView(hostView), Result::ok);

    // A click on the lock unlocks the detents; then a drag up the GAIN knob.
    send(zel::platform::EventType::mouseDown, 480, 680);
    send(zel::platform::EventType::mouseUp, 480, 680);
    const std::uint32_t gain = idOf(Parameter::gain);
    host.values[gain] = 0.5;
    send(zel::platform::EventType::mouseDown, 420, 472);
    send(zel::platform::EventType::mouseDragged, 420, 452);
    send(zel::platform::EventType::mouseUp, 420, 452);
    EXPECT_NEAR(host.values[gain], 0.6, 1e-12);
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
    EXPECT_EQ(editor.removed(), Result::ok);
}

TEST_F(EditorCore, AContentScaleIsAskedOfTheHostWhichHasTheLastWord) {
    Editor editor(host);
    EXPECT_EQ(editor.setContentScaleFactor(2.0f), Result::ok);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].width(), 780);
    EXPECT_EQ(host.asked[0].height(), 1146);
    EXPECT_EQ(editor.size().width(), 780);

    host.accept = false;
    EXPECT_EQ(editor.setContentScaleFactor(1.0f), Result::refused);
    EXPECT_EQ(editor.size().width(), 780); // nothing changed

    host.accept = true;
    host.grant = Rect{0, 0, 1040, 1528}; // the host adjusts: scale 2 in base units
    EXPECT_EQ(editor.setContentScaleFactor(1.0f), Result::ok);
    Rect constraint{5, 5, 6, 6};
    editor.checkSizeConstraint(constraint);
    EXPECT_EQ(constraint.width(), 1040);
    EXPECT_EQ(constraint.height(), 1528);

    host.grant = Rect{0, 0, 0, 100};
    EXPECT_EQ(editor.setContentScaleFactor(1.0f), Result::invalidArgument);
    EXPECT_EQ(editor.size().width(), 1040);
    EXPECT_EQ(editor.setContentScaleFactor(4.5f), Result::invalidArgument);
    EXPECT_EQ(host.asked.size(), 4u); // a factor out of range is not even asked for
}

TEST_F(EditorCore, AttachingToAHostWindowNeedsAWindowAndALoop) {
    Editor editor(host);
    EXPECT_EQ(editor.attached(0, nullptr), Result::refused);
    EXPECT_EQ(editor.attached(0x400001, nullptr), Result::refused);
    EXPECT_EQ(editor.x11Window(), 0u);
    EXPECT_EQ(ZelViewService(), service.get()); // the installed service is left alone
}

} // namespace
} // namespace trv::editor
