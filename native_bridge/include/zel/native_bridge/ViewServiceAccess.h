#pragma once

namespace zel::platform {
class ViewService;
}

// The one view service the layer reaches the platform through, process-wide. Its owner sets
// it before the first window is made and clears it after the last one is gone; the service's
// main thread is the only thread that may make windows.
void ZelSetViewService(zel::platform::ViewService* service);
zel::platform::ViewService* ZelViewService();
