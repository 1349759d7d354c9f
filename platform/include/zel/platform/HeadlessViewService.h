#pragma once

#include "zel/platform/ViewService.h"

#include <memory>
#include <vector>

namespace zel::platform {

struct Image;

// Views without a display, for tests and for rendering to an image. The caller makes host
// views of a size, injects events, advances the clock for timers and answers menus.
class HeadlessViewService : public virtual ViewService {
public:
    static std::unique_ptr<HeadlessViewService> create();

    // A view that stands for the host's, alone in a window of its own.
    virtual View* createHostView(Size size) = 0;
    // The host takes its view out of the window (its views get movedToWindow).
    virtual void takeOutOfWindow(View* host) = 0;

    // Draws every view that needs display (and the views in front of it) into the host's
    // pixels, then returns a snapshot of them; the caller releases it. Null when the host is
    // not a live host view (a draw may have released it).
    virtual Image* display(View* host) = 0;

    // Delivers an event as the window would: a press to the frontmost view under its
    // location, drags and the release to the pressed view, the wheel to the view under
    // the pointer, keys to the first responder.
    virtual void sendEvent(View* host, const Event& event) = 0;
    // Keys that reached the platform's default handling (passed on by views).
    virtual std::vector<Event> passedKeys() const = 0;

    // Runs the timers that fall due, in order, as the clock moves on.
    virtual void advanceClock(double seconds) = 0;
    virtual double clock() const = 0;

    virtual void postNotification(Notification name, const Window* window) = 0;

    struct MenuItem {
        std::u16string title;
        std::int64_t tag;
        bool checked;
    };
    // Answers popUpMenu: the index of the chosen item, or -1 to dismiss. Without a chooser
    // every menu is dismissed.
    using MenuChooser = std::function<int(const std::vector<MenuItem>& items, Point location)>;
    virtual void setMenuChooser(MenuChooser chooser) = 0;
};

} // namespace zel::platform
