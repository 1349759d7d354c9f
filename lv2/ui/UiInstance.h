#pragma once

#include "Ui.h"

#include "zel/platform/X11TopLevelWindow.h"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

namespace trv::lv2 {

// One UI as the host holds it. Given a ui:parent, the Ui is embedded in that window. Given none,
// or a null one (console hosts pass it so), the Ui is made in a top-level window of its own, of
// the panel's fixed size and titled `title`, which the host shows and hides (ui:showInterface)
// and runs by its idle calls. The window manager's close button hides that window and the next
// idle call reports it, until the host shows it again.
class UiInstance {
public:
    // Null when the Ui cannot open (no display, no write function).
    static std::unique_ptr<UiInstance> open(const Ui::Host& host, std::uint32_t parent,
                                            const char* title);
    UiInstance(const UiInstance&) = delete;
    UiInstance& operator=(const UiInstance&) = delete;

    Ui& ui() { return *ui_; }
    // The UI's widget: the editor's window in the host's, or the window of its own.
    std::uint32_t widget() const;
    // 0 when done; otherwise the host is to stop calling: the UI is embedded, or the window's
    // display is gone.
    int show();
    int hide();
    // Nonzero while the window of its own stands closed by the window manager.
    int idle();

private:
    UiInstance() = default;
    static int resize(LV2UI_Feature_Handle handle, int width, int height);

    std::unique_ptr<zel::platform::X11TopLevelWindow> window_; // null when embedded
    LV2UI_Resize resize_{};
    std::unique_ptr<Ui> ui_; // after the window: the editor leaves it before it goes
    bool closed_ = false;
};

} // namespace trv::lv2
