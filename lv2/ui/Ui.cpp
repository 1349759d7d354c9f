/*
 * Translates between the host's ports, which carry floats in port units, and the editor's
 * parameter ids with normalized values. Port events fill values_ and meter_, which the editor
 * reads back through getParamNormalized and readMeter. Edits go the other way, through performEdit
 * to the host's write function. An id without a control port is never sent to the host.
 */
#include "Ui.h"

#include "ParameterValue.h"

#include <cstring>

namespace trv::lv2 {

Ui::Ui(const Host& host) : host_(host) {
    for (std::uint32_t port = 0; port < kControlInputCount; ++port)
        portValues_[port] = defaultPortValue(port);
}

std::unique_ptr<Ui> Ui::open(const Host& host, std::uint32_t parent) {
    if (!host.write || parent == 0)
        return nullptr;
    std::unique_ptr<Ui> ui(new Ui(host));
    // On failure the destructor still runs, so removed() is also called on an editor whose attach
    // failed.
    if (ui->editor_.attached(parent, &ui->loop_) != trv::editor::Result::ok)
        return nullptr;
    const trv::editor::Rect size = ui->editor_.size();
    if (host.resize)
        host.resize->ui_resize(host.resize->handle, size.width(), size.height());
    return ui;
}

Ui::~Ui() {
    editor_.removed();
}

void Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* data) {
    // Format 0 is LV2's plain float protocol; anything else is dropped.
    if (format != 0 || size != sizeof(float) || !data)
        return;
    float value;
    std::memcpy(&value, data, sizeof value);
    if (port < kControlInputCount) {
        if (sameBits(value, portValues_[port]))
            return;
        portValues_[port] = value;
        values_.slots[kControlSlots[port]] = normalizedOf(port, value);
    } else if (port == kMeterPort) {
        meter_.valueDb = value;
        meter_.timeMs = meterClockMs();
    } else if (port == kMeterModePort) {
        meter_.modeCode = static_cast<std::int32_t>(value);
        meter_.timeMs = meterClockMs();
    }
}

double Ui::getParamNormalized(std::uint32_t id) {
    const std::optional<std::size_t> slot = slotOf(id);
    return slot ? values_.slots[*slot] : 0.0;
}

void Ui::setParamNormalized(std::uint32_t id, double value) {
    if (const std::optional<std::size_t> slot = slotOf(id))
        values_.slots[*slot] = clampStored(value);
}

void Ui::touch(std::uint32_t id, bool grabbed) {
    std::uint32_t port = 0;
    if (controlPortOf(id, port) && host_.touch)
        host_.touch->touch(host_.touch->handle, port, grabbed);
}

void Ui::performEdit(std::uint32_t id, double valueNormalized) {
    std::uint32_t port = 0;
    if (!controlPortOf(id, port))
        return;
    const float value = portValueOf(port, valueNormalized);
    // Stored before the write, so that an echo arriving even during the call is recognised in
    // portEvent and does not replace the editor's double with one converted from a float.
    portValues_[port] = value;
    host_.write(host_.controller, port, sizeof value, 0, &value);
}

std::optional<MeterReading> Ui::readMeter() const {
    // Hosts send an output port only when its value changes, so a reading holds until the next
    // one: a steady level would otherwise read as no reading at all after half a second.
    MeterReading held = meter_;
    // A zero stamp is passed on as it is, not made current.
    if (held.timeMs != 0)
        held.timeMs = meterClockMs();
    return held;
}

bool Ui::resizeView(trv::editor::Rect& rect) {
    // ui_resize returns 0 on success; without the feature the request counts as granted.
    return !host_.resize ||
           host_.resize->ui_resize(host_.resize->handle, rect.width(), rect.height()) == 0;
}

} // namespace trv::lv2
