#include "UiInstance.h"

namespace trv::lv2 {

std::unique_ptr<UiInstance> UiInstance::open(const Ui::Host& host, std::uint32_t parent,
                                             const char* title) {
    std::unique_ptr<UiInstance> instance(new UiInstance);
    if (parent != 0) {
        instance->ui_ = Ui::open(host, parent);
        return instance->ui_ ? std::move(instance) : nullptr;
    }
    // The window takes its size from the Ui as an embedding host's would: through ui:resize, as
    // the Ui opens and whenever it asks again. The host's own resize has no window to act on.
    instance->window_ = zel::platform::X11TopLevelWindow::create(title ? title : "", 1, 1);
    if (!instance->window_)
        return nullptr;
    instance->resize_ = {instance.get(), &UiInstance::resize};
    Ui::Host own = host;
    own.resize = &instance->resize_;
    instance->ui_ = Ui::open(own, instance->window_->windowId());
    return instance->ui_ ? std::move(instance) : nullptr;
}

int UiInstance::resize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<UiInstance*>(handle)->window_->setSize(width, height);
    return 0;
}

std::uint32_t UiInstance::widget() const {
    return window_ ? window_->windowId() : ui_->window();
}

int UiInstance::show() {
    if (!window_ || !window_->show())
        return 1;
    closed_ = false;
    return 0;
}

int UiInstance::hide() {
    if (!window_)
        return 1;
    window_->hide();
    return 0;
}

int UiInstance::idle() {
    if (window_ && window_->closeRequested())
        closed_ = true;
    ui_->idle();
    return closed_ ? 1 : 0;
}

} // namespace trv::lv2
