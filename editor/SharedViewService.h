#pragma once

namespace zel::platform {
class RunLoop;
class X11ViewService;
} // namespace zel::platform

namespace trv::editor {

// The one X11 view service of the process, shared by every attached editor (the window layer's
// state is process-wide). Made at the first acquire on that editor's run loop and installed as
// the window layer's service; torn down, and uninstalled, at the last release. The service is
// registered with one loop at a time, always one of a live editor: when the editor whose loop
// it uses leaves, everything moves to a remaining editor's loop, since a host may tear down the
// loop it gave a closed editor.
class SharedViewService {
public:
    // Null without a run loop, when another service is installed, or when the display cannot
    // be opened.
    static zel::platform::X11ViewService* acquire(zel::platform::RunLoop* loop);
    // `loop` as given to the matching acquire, still alive.
    static void release(zel::platform::RunLoop* loop);
};

} // namespace trv::editor
