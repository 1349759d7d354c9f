#pragma once

#include "ViewTree.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace zel::platform {

struct Font;

// What a popup menu shows and how it answers the pointer and the keys, whatever window shows
// it: the items in rows with a check mark column, sized to the widest title (within the
// screen), drawn with the drawing layer. Pointer positions are in the menu's coordinates and
// may lie outside it.
class PopupMenuPanel {
public:
    enum class Key { escape, enter, up, down, other };

    PopupMenuPanel(std::vector<MenuItemRecord> items, int screenWidth, int screenHeight);
    ~PopupMenuPanel();
    PopupMenuPanel(const PopupMenuPanel&) = delete;
    PopupMenuPanel& operator=(const PopupMenuPanel&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    void pointerMoved(int x, int y);
    // Wheel buttons are not presses.
    void buttonPressed(int x, int y, bool wheel);
    void buttonReleased(int x, int y, bool wheel);
    void keyPressed(Key key);
    void exposed() { dirty_ = true; }
    // Closed without a choice (a click elsewhere, the window gone, the view gone).
    void dismiss();

    bool isOpen() const { return state_ == State::open; }
    // Closed, and the click that closed it is over: its release is the menu's too, so it
    // reaches no view once the menu lets go of the pointer.
    bool isFinished() const { return state_ != State::open && !releasePending_; }
    // No button is down any more (its release came before the menu let go of the pointer).
    void buttonsUp() { releasePending_ = false; }
    // The chosen item's tag, when an item was chosen.
    bool chosen(std::int64_t* tag) const;

    // Draws the menu on `surface` (its size) if something changed since the last paint;
    // false when nothing was drawn.
    bool paint(cairo_surface_t* surface);

private:
    enum class State { open, chosen, dismissed };

    int itemAt(int x, int y) const;
    void highlight(int item);
    void choose(int item);

    Font* font_ = nullptr;
    std::vector<MenuItemRecord> items_;
    int width_ = 0;
    int height_ = 0;
    int highlighted_ = -1;
    int chosenItem_ = -1;
    // A release chooses only after a press in the menu or a move onto an item, so the
    // release of the click that opened the menu chooses nothing.
    bool armed_ = false;
    bool releasePending_ = false;
    bool dirty_ = true;
    State state_ = State::open;
};

} // namespace zel::platform
