/*
 * Turns window messages into parameter edits. proc finds the editor behind the window, converts
 * pointer positions to the panel's base units and passes them to down, dragStep or wheelStep.
 * Edits made here reach the host as beginEdit, performEdit, endEdit: a drag keeps that bracket
 * open from press to release, while one opens and closes it around a single value. editingId marks
 * the open bracket, and detent, dragValue, lastX and lastY carry the drag from one move to the
 * next.
 */
#include "EditorLayout.h"
#include "trv/editor/Editor.h"

#include "zel/native_bridge/ZelWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trv::editor {

using zel::design::ManualDetent;

namespace {

bool held(int virtualKey) {
    // The high bit is the key's down state; the low bit is only its toggle state.
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// The knob or slider under a point, in table order; kNoEdit for none.
std::uint32_t controlAt(float x, float y) {
    for (const layout::Knob& k : layout::knobs)
        if (layout::knobArea(k).contains(x, y))
            return k.id;
    return layout::kBodyArea.contains(x, y) ? layout::kBodyId : layout::kNoEdit;
}

} // namespace

LRESULT Editor::proc(ZelWindow* w, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* editor =
            static_cast<Editor*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        editor->window = w;
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        return 0;
    }
    // The pointer is null before WM_CREATE stores it and after WM_NCDESTROY clears it, so no
    // message in those times reaches an editor.
    auto* editor = reinterpret_cast<Editor*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!editor) {
        if (message == WM_KEYDOWN)
            ZelUnhandledNativeKey();
        return 0;
    }
    // Pixels divided by the scale give base units: at scale 0.75, pixel 75 is unit 100.
    const float s = static_cast<float>(editor->scale);
    const float x = GET_X_LPARAM(lParam) / s, y = GET_Y_LPARAM(lParam) / s;
    switch (message) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        return 0;
    case WM_PAINT:
        editor->paint(BeginPaint(w, nullptr));
        EndPaint(w, nullptr);
        return 0;
    case WM_PRINTCLIENT:
        editor->paint(reinterpret_cast<ZelDC*>(wParam));
        return 0;
    case WM_TIMER:
        // The timer only asks for a repaint; paint reads the current values and redraws what
        // changed.
        InvalidateRect(w, nullptr, 0);
        return 0;
    case WM_LBUTTONDOWN:
        editor->down(x, y, held(VK_CONTROL));
        return 0;
    case WM_LBUTTONDBLCLK:
        editor->down(x, y, true);
        return 0;
    case WM_LBUTTONUP:
        editor->endGesture();
        // Releasing the capture brings WM_CAPTURECHANGED, whose endGesture then finds no open edit
        // and returns.
        if (GetCapture() == w)
            ReleaseCapture();
        return 0;
    case WM_MOUSEMOVE:
        editor->dragStep(x, y);
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel messages carry screen coordinates, so x and y above don't apply to them.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(w, &p);
        editor->wheelStep(p.x / s, p.y / s, wParam);
        return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        editor->endGesture();
        return 0;
    case WM_KEYDOWN:
        ZelUnhandledNativeKey(); // the panel uses no keys: they are the host's
        return 0;
    case WM_ERASEBKGND:
    // Nonzero means handled: paint covers the whole client area, so no background needs erasing
    // first.
    case WM_SETCURSOR:
        return 1;
    default:
        return 0;
    }
}

double Editor::value(ParamID id) {
    return ManualDetent::clamp(component->getParamNormalized(id));
}

// Clears editingId before calling the host, so a nested or repeated call can't send a second
// endEdit for the same edit.
void Editor::endGesture() {
    if (editingId == layout::kNoEdit)
        return;
    const ParamID id = editingId;
    editingId = layout::kNoEdit;
    component->endEdit(id);
}

// The host hears the value set, not one read back: the audio thread may have written an older
// one meanwhile.
void Editor::set(ParamID id, double v) {
    const double stored = ManualDetent::clamp(v);
    component->setParamNormalized(id, stored);
    component->performEdit(id, stored);
    InvalidateRect(window, nullptr, 0);
}

// A complete edit in one call. It first ends an open drag, whose later moves are then ignored
// until the next press.
void Editor::one(ParamID id, double v) {
    endGesture();
    editingId = id;
    component->beginEdit(id);
    detent.rawValue = detent.lastValue = value(id);
    dragValue = component->getParamNormalized(id);
    set(id, v);
    endGesture();
}

void Editor::down(float x, float y, bool reset) {
    if (layout::kLockArea.contains(x, y)) {
        detentsLocked = !detentsLocked;
        detent.locked = detentsLocked;
        // A part notch gathered under the old lock state must not count towards a later step.
        detent.wheelRemainder = 0;
        SetWindowTextW(window, detentsLocked ? layout::kTitleLocked : layout::kTitleUnlocked);
        InvalidateRect(window, nullptr, 0);
        return;
    }
    if (layout::kLoFiArea.contains(x, y)) {
        one(layout::kLoFiId, component->getParamNormalized(layout::kLoFiId) < 0.5 ? 1.0 : 0.0);
        return;
    }
    for (const layout::ModeButton& button : layout::kModeButtons) {
        if (button.area.contains(x, y))
            return one(layout::kMeterModeId, button.value);
    }

    const ParamID id = controlAt(x, y);
    if (id == layout::kNoEdit)
        return;
    // Ctrl-click and double-click both arrive here as reset.
    if (reset)
        return one(id, kParameterTable[*slotOf(id)].runtimeDefault);

    endGesture();
    editingId = id;
    component->beginEdit(id);
    detent.rawValue = detent.lastValue = value(id);
    dragValue = component->getParamNormalized(id);
    lastX = x;
    lastY = y;
    // With the capture, moves and the release still arrive when the pointer leaves the window.
    SetCapture(window);
    if (id == layout::kBodyId) { // the thumb jumps to the pointer
        // Unit 260 gives (260 - 185) / 150 = 0.5. The hit area reaches 8 units past each end of
        // the track, hence the clamp.
        const double v =
            std::clamp((x - layout::kTrackLeft) / double(layout::kTrackLength), 0.0, 1.0);
        dragValue = v;
        set(layout::kBodyId, detentsLocked ? ManualDetent::snap(v) : v);
        detent.lastValue = value(layout::kBodyId);
    }
}

void Editor::dragStep(float x, float y) {
    if (editingId == layout::kNoEdit)
        return;
    double v;
    if (editingId == layout::kBodyId) {
        // dragValue stays unsnapped, so small moves add up until they reach the next detent;
        // starting from the snapped value would lose them.
        dragValue = std::clamp(dragValue + (x - lastX) / double(layout::kTrackLength), 0.0, 1.0);
        v = detentsLocked ? ManualDetent::snap(dragValue) : dragValue;
    } else {
        // A gesture continues from what it set last: a value the host echoes back through
        // the audio thread meanwhile is older, and a change from elsewhere is not merged in.
        v = detent.drag(detent.lastValue, double(lastY) - y, held(VK_SHIFT));
    }
    set(editingId, v);
    detent.lastValue = ManualDetent::clamp(v);
    lastX = x;
    lastY = y;
}

void Editor::wheelStep(float x, float y, WPARAM wParam) {
    const ParamID id = controlAt(x, y);
    if (id == layout::kNoEdit)
        return;
    const double v = value(id);
    detent.rawValue = detent.lastValue = v;
    const int d = GET_WHEEL_DELTA_WPARAM(wParam);
    if (detent.locked) {
        // Fine wheels send parts of a notch: deltas of 50, 50 and 50 give totals 50, 100 and 150,
        // so the third makes one step and leaves 30. Rounding toward zero treats downward turns
        // alike: -150 is one step down, leaving -30.
        const int total = detent.wheelRemainder + d;
        const int steps = total / 120; // toward zero
        detent.wheelRemainder = total - 120 * steps;
        if (steps == 0)
            one(id, v);
        else
            one(id, ManualDetent::snap(ManualDetent::clamp((std::round(10 * v) + steps) / 10)));
    } else {
        // Unlocked, a full notch of 120 moves 0.01, or 0.001 with Shift, and a part notch moves in
        // proportion.
        one(id, ManualDetent::clamp(v + (d / 120.0) * (held(VK_SHIFT) ? 0.001 : 0.01)));
    }
    detent.lastValue = value(id);
}

} // namespace trv::editor
