#pragma once

#include "MeterReading.h"
#include "trv/editor/Rect.h"

#include <cstdint>
#include <optional>

namespace trv::editor {

// What the editor needs of the plug-in it edits and of the host that shows it; each plug-in
// format's binding implements it. Every call comes from the main thread. The binding keeps it
// alive for as long as its editor exists.
class EditorHost {
public:
    // The host-facing normalized value of a parameter, as the editor shows it.
    virtual double getParamNormalized(std::uint32_t id) = 0;
    // Stores a normalized value as the host-facing one (clamped to [0, 1]); it reaches the
    // signal path only when the host sends it back.
    virtual void setParamNormalized(std::uint32_t id, double value) = 0;
    // One edit gesture towards the host: beginEdit, any number of performEdit, endEdit.
    virtual void beginEdit(std::uint32_t id) = 0;
    virtual void performEdit(std::uint32_t id, double valueNormalized) = 0;
    virtual void endEdit(std::uint32_t id) = 0;
    // The last meter reading the audio side published; nothing while every attempt overlapped
    // a write.
    virtual std::optional<MeterReading> readMeter() const = 0;
    // The editor asks the host for a new size (its content scale changed). False when the host
    // refuses; otherwise `rect` holds the size granted, which the host may have adjusted.
    virtual bool resizeView(Rect& rect) = 0;

protected:
    ~EditorHost() = default;
};

} // namespace trv::editor
