#include "Ui.h"

#include "ResizeFrame.h"

#include "trv/editor/Editor.h"
#include "trv/editor/EditorWindow.h"

#include <cstring>

namespace trv::lv2 {

using namespace Steinberg;

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

Ui::Ui(const Host& host) : host_(host), loop_(owned(new IdleRunLoop())) {
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        values_[slot] = kParameterTable[slot].runtimeDefault;
    for (std::uint32_t port = 0; port < kControlInputCount; ++port)
        portValues_[port] = defaultPortValue(port);
    frame_ = owned(new ResizeFrame(host.resize));
}

std::unique_ptr<Ui> Ui::open(const Host& host, std::uint32_t parent) {
    if (!host.write || parent == 0)
        return nullptr;
    std::unique_ptr<Ui> ui(new Ui(host));
    ui->view_ = owned(trv::vst3::createEditor(ui.get()));
    IPlugView* view = ui->view_.get();
    if (!view || view->setFrame(ui->frame_) != kResultOk ||
        view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)),
                       kPlatformTypeX11EmbedWindowID) != kResultOk)
        return nullptr;
    trv::vst3::IEditorWindow* shown = nullptr;
    if (view->queryInterface(trv::vst3::IEditorWindow_iid, reinterpret_cast<void**>(&shown)) ==
            kResultOk &&
        shown) {
        ui->window_ = shown->x11Window();
        shown->release();
    }
    ViewRect size{};
    if (host.resize && view->getSize(&size) == kResultOk)
        host.resize->ui_resize(host.resize->handle, size.getWidth(), size.getHeight());
    return ui;
}

Ui::~Ui() {
    if (view_) {
        view_->removed();
        view_->setFrame(nullptr);
        view_ = nullptr;
    }
}

void Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data) {
    if (format != 0 || size != sizeof(float) || !data)
        return;
    float value;
    std::memcpy(&value, data, sizeof value);
    if (port < kControlInputCount) {
        if (sameBits(value, portValues_[port]))
            return;
        portValues_[port] = value;
        values_[kControlSlots[port]] = normalizedOf(port, value);
    } else if (port == kMeterPort) {
        meter_.valueDb = value;
        meter_.timeMs = meterClockMs();
    } else if (port == kMeterModePort) {
        meter_.modeCode = static_cast<std::int32_t>(value);
        meter_.timeMs = meterClockMs();
    }
}

Ui::ParamValue PLUGIN_API Ui::getParamNormalized(ParamID id) {
    const std::optional<std::size_t> slot = slotOf(id);
    return slot ? values_[*slot] : 0.0;
}

tresult PLUGIN_API Ui::setParamNormalized(ParamID id, ParamValue value) {
    const std::optional<std::size_t> slot = slotOf(id);
    if (!slot)
        return kInvalidArgument;
    values_[*slot] = storedNormalized(value);
    return kResultOk;
}

tresult Ui::touch(ParamID id, bool grabbed) {
    std::uint32_t port = 0;
    if (!controlPortOf(id, port))
        return kInvalidArgument;
    if (host_.touch)
        host_.touch->touch(host_.touch->handle, port, grabbed);
    return kResultOk;
}

tresult Ui::beginEdit(ParamID id) {
    return touch(id, true);
}

tresult Ui::endEdit(ParamID id) {
    return touch(id, false);
}

tresult Ui::performEdit(ParamID id, ParamValue valueNormalized) {
    std::uint32_t port = 0;
    if (!controlPortOf(id, port))
        return kInvalidArgument;
    const float value = portValueOf(port, valueNormalized);
    portValues_[port] = value;
    host_.write(host_.controller, port, sizeof value, 0, &value);
    return kResultOk;
}

std::optional<MeterReading> Ui::readMeter() const {
    // Hosts send an output port only when its value changes, so a reading holds until the next
    // one: a steady level would otherwise read as no reading at all after half a second.
    MeterReading held = meter_;
    if (held.timeMs != 0)
        held.timeMs = meterClockMs();
    return held;
}

} // namespace trv::lv2
