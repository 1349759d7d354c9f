#pragma once

#include "IdleRunLoop.h"

#include "Ports.h"

#include "MeterReading.h"
#include "RuntimeValues.h"
#include "trv/editor/Editor.h"
#include "trv/editor/EditorHost.h"

#include <lv2/ui/ui.h>

#include <array>
#include <memory>
#include <optional>

namespace trv::lv2 {

// The plug-in's editor as an LV2 X11 UI, embedded in the host's window (ui:parent) and run by the
// host's idle calls. The editor's edits go to the host: gestures as ui:touch, values through the
// write function in the port's units. Values and the meter reading come back from the host as
// port events; the last reading holds until another arrives. Everything happens on the host's
// UI thread.
class Ui final : private trv::editor::EditorHost {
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
    std::uint32_t window() const { return editor_.x11Window(); }
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data);
    void idle() { loop_.service(); }

private:
    explicit Ui(const Host& host);

    double getParamNormalized(std::uint32_t id) override;
    void setParamNormalized(std::uint32_t id, double value) override;
    void beginEdit(std::uint32_t id) override { touch(id, true); }
    void performEdit(std::uint32_t id, double valueNormalized) override;
    void endEdit(std::uint32_t id) override { touch(id, false); }
    std::optional<MeterReading> readMeter() const override;
    // A size the editor asks for goes to the host's ui:resize where it offers one.
    bool resizeView(trv::editor::Rect& rect) override;
    void touch(std::uint32_t id, bool grabbed);

    Host host_;
    IdleRunLoop loop_;
    RuntimeValues values_ = kRuntimeDefaults;
    // The port values last written or received: an echo of the UI's own write keeps the exact
    // value the editor set.
    std::array<float, kControlInputCount> portValues_{};
    MeterReading meter_;
    trv::editor::Editor editor_{*this}; // last: it leaves the loop before the loop goes
};

} // namespace trv::lv2
