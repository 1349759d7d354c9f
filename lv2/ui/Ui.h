#pragma once

#include "IdleRunLoop.h"

#include "Ports.h"

#include "MeterReading.h"
#include "pluginterfaces/gui/iplugview.h"
#include "trv/editor/EditorHost.h"

#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace trv::lv2 {

// The plug-in's editor as an LV2 X11 UI, embedded in the host's window (ui:parent) and run by the
// host's idle calls. The editor's edits go to the host: gestures as ui:touch, values through the
// write function in the port's units. Values and the meter reading come back from the host as
// port events; the last reading holds until another arrives. Everything happens on the host's
// UI thread.
class Ui final : public trv::vst3::EditorHost {
public:
    struct Host {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Resize* resize = nullptr; // may be null
        const LV2UI_Touch* touch = nullptr;   // may be null
    };

    // Null when the editor cannot open in `parent` (no display, no parent).
    static std::unique_ptr<Ui> open(const Host& host, std::uint32_t parent);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // The editor's window: the UI's widget.
    std::uint32_t window() const { return window_; }
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data);
    void idle() { loop_->service(); }

    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    Steinberg::tresult beginEdit(ParamID id) override;
    Steinberg::tresult performEdit(ParamID id, ParamValue valueNormalized) override;
    Steinberg::tresult endEdit(ParamID id) override;
    std::optional<MeterReading> readMeter() const override;
    Steinberg::FUnknown* editorHostContext() const override {
        return static_cast<Steinberg::Linux::IRunLoop*>(loop_.get());
    }
    // The editor's reference; the UI itself lives until cleanup.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references_; }
    Steinberg::uint32 PLUGIN_API release() override { return --references_; }

private:
    explicit Ui(const Host& host);
    Steinberg::tresult touch(ParamID id, bool grabbed);

    Host host_;
    Steinberg::IPtr<IdleRunLoop> loop_;
    Steinberg::IPtr<Steinberg::IPlugFrame> frame_;
    Steinberg::IPtr<Steinberg::IPlugView> view_;
    std::uint32_t window_ = 0;
    std::array<double, kParameterCount> values_{};
    // The port values last written or received: an echo of the UI's own write keeps the exact
    // value the editor set.
    std::array<float, kControlInputCount> portValues_{};
    MeterReading meter_;
    std::atomic<Steinberg::uint32> references_{0};
};

} // namespace trv::lv2
