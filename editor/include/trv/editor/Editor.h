#pragma once

#include "trv/editor/EditorHost.h"
#include "trv/editor/Rect.h"
#include "zel/design/ManualDetent.h"
#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>
#include <memory>

namespace zel::platform {
struct View;
class RunLoop;
} // namespace zel::platform

namespace trv::editor {

class KeptPanel;

// What a view call answers: done, a well-formed request refused, or a malformed one.
enum class Result { ok, refused, invalidArgument };

// The editor view: one window of the window layer inside the host's view, repainted every
// 40 ms, editing the plug-in's parameters through its EditorHost. Knows no plug-in format: a
// binding turns its host's view calls into these. Lifecycle in Editor.cpp, painting in
// EditorPaint.cpp, messages and edits in EditorInteraction.cpp.
class Editor final {
public:
    using ParamID = std::uint32_t;

    // Detached, 390 by 573 at scale 0.75. `component` outlives the editor.
    explicit Editor(EditorHost& component);
    ~Editor(); // removed()
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Embeds the editor in the host's window `parent`: on Linux an X11 window id, run by `loop`
    // (which stays alive until removed()); on Windows an HWND, run by the host's message loop
    // (`loop` is null). Refused without a parent (or, on Linux, a loop), when attached already,
    // when the display cannot be opened or when another view service is installed.
    Result attached(std::uintptr_t parent, zel::platform::RunLoop* loop);
    // Attaches as attached() does, to a view of the window layer's installed view service.
    Result attachToView(void* view);
    // Ends an open gesture and destroys the window; harmless when detached.
    Result removed();
    // The host sets the size; scale = the smaller ratio to the base size.
    Result onSize(const Rect& newSize);
    // Whatever size is proposed, the answer is the current one.
    Result checkSizeConstraint(Rect& proposed) const;
    // 0.5 to 4 times the initial size, as the host grants it through EditorHost::resizeView.
    Result setContentScaleFactor(float factor);
    // Draws the detached editor at its current size into a PNG file, through a headless view
    // service of its own. Refused while attached or another view service is installed, or when
    // the file cannot be written.
    Result writePng(const char* path);
    // The child of the host's window that attached() made (an X11 window id; on Windows the
    // HWND's value, which fits 32 bits); 0 while not attached to one.
    std::uint32_t x11Window() const;
    const Rect& size() const { return rect; }

    static LRESULT proc(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void paint(ZelDC* dc);
    void down(float x, float y, bool reset);
    void set(ParamID id, double value);
    void one(ParamID id, double value);

    EditorHost* component;
    ZelWindow* window = nullptr;
    void* instance = nullptr;
    Rect rect;
    double scale;
    bool detentsLocked = true;
    ParamID editingId;
    float lastX = 0;
    float lastY = 0;
    double dragValue = 0;
    zel::design::ManualDetent detent;

    // Embedding: the view standing for the host's window, whether this editor holds a share of
    // the process's view service, and the run loop it holds it with (null on Windows).
    zel::platform::View* hostView = nullptr;
    bool sharesService = false;
    zel::platform::RunLoop* serviceLoop = nullptr;

private:
    // The last frame painted, kept while the window lives.
    std::unique_ptr<KeptPanel> kept;

    // attached() from step 2 on, for a parent view of the installed service.
    Result open(void* parent);
    // The window keeps the rectangle; scale = the smaller ratio to the base size.
    void applyRect(const Rect& r);
    void endGesture();
    void dragStep(float x, float y);
    void wheelStep(float x, float y, WPARAM wParam);
    double value(ParamID id);
};

} // namespace trv::editor
