#include "X11PopupMenu.h"
#include "ContextRecord.h"
#include "zel/platform/Color.h"
#include "zel/platform/Font.h"
#include "zel/platform/TextLine.h"

#include <cairo-xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zel::platform {

namespace {

constexpr double kFontSize = 13;
constexpr int kRowHeight = 22;
constexpr int kPadding = 4;      // above the first row and below the last
constexpr int kCheckColumn = 22; // the check mark's square before each title
constexpr int kTrailing = 16;
constexpr int kMinWidth = 120;

constexpr double kBackground[4] = {0.97, 0.97, 0.97, 1};
constexpr double kBorder[4] = {0.6, 0.6, 0.6, 1};
constexpr double kHighlight[4] = {0.16, 0.42, 0.85, 1};
constexpr double kText[4] = {0.1, 0.1, 0.1, 1};
constexpr double kHighlightedText[4] = {1, 1, 1, 1};

constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymEscape = 0xff1b;
constexpr std::uint32_t kKeysymUp = 0xff52;
constexpr std::uint32_t kKeysymDown = 0xff54;
constexpr std::uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr std::uint32_t kKeysymKeypadUp = 0xff97;
constexpr std::uint32_t kKeysymKeypadDown = 0xff99;

bool isWheel(int button) {
    return button >= 4 && button <= 7;
}

// The painting of one menu: a context on the window's surface with a colour space for the
// colours it makes, all released when the paint is done.
class MenuPainter {
public:
    MenuPainter(cairo_surface_t* surface, int width, int height)
        : cr_(cairo_create(surface)), space_(createDeviceRGBColorSpace()) {
        cairo_push_group(cr_.get()); // drawn off screen, shown at once
        context_ = createContextForCairo(cr_.get(), width, height);
    }
    ~MenuPainter() {
        release(context_);
        release(space_);
        cairo_pop_group_to_source(cr_.get());
        cairo_set_operator(cr_.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr_.get());
    }
    MenuPainter(const MenuPainter&) = delete;
    MenuPainter& operator=(const MenuPainter&) = delete;

    void useColor(const double rgba[4]) {
        Color* color = createColor(space_, rgba);
        setFillColor(context_, color);
        release(color);
    }

    void fill(Rect rect, const double rgba[4]) {
        useColor(rgba);
        fillRect(context_, rect);
    }

    void checkMark(double top, const double rgba[4]) {
        Path* tick = createMutablePath();
        moveTo(tick, nullptr, 6.5, top + 11.5);
        addLineTo(tick, nullptr, 9.5, top + 14.5);
        addLineTo(tick, nullptr, 15.5, top + 7.5);
        beginPath(context_);
        addPath(context_, tick);
        release(tick);
        setLineWidth(context_, 2);
        setLineCap(context_, LineCap::round);
        setLineJoin(context_, LineJoin::round);
        replacePathWithStrokedPath(context_);
        useColor(rgba);
        fillPath(context_);
    }

    // One line of text with its baseline's start at (x, baseline) of the y-down window.
    void text(const std::u16string& title, const Font* font, double x, double baseline,
              const double rgba[4]) {
        Color* color = createColor(space_, rgba);
        TextLine* line = createTextLine(title.data(), title.size(), TextAttributes{font, color});
        release(color);
        saveGState(context_);
        translateCTM(context_, x, baseline);
        scaleCTM(context_, 1, -1); // text is drawn upright in a y-up space
        setTextPosition(context_, 0, 0);
        drawLine(context_, line);
        restoreGState(context_);
        release(line);
    }

private:
    CairoHandle cr_;
    ColorSpace* space_;
    Context* context_ = nullptr;
};

} // namespace

X11PopupMenu::X11PopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen,
                           xcb_visualtype_t* visual, std::vector<MenuItemRecord> items, int rootX,
                           int rootY)
    : connection_(connection), items_(std::move(items)) {
    font_ = createFontWithName(kBundledFontRegular,
                               std::char_traits<char16_t>::length(kBundledFontRegular), kFontSize);
    double widest = 0;
    for (const MenuItemRecord& item : items_) {
        TextLine* line = createTextLine(item.title.data(), item.title.size(), {font_, nullptr});
        widest = std::max(widest, typographicBounds(line).width);
        release(line);
    }
    const int screenWidth = screen->width_in_pixels, screenHeight = screen->height_in_pixels;
    width_ = std::clamp(static_cast<int>(std::ceil(kCheckColumn + widest + kTrailing)), kMinWidth,
                        std::max(kMinWidth, screenWidth));
    height_ =
        std::clamp(2 * kPadding + kRowHeight * static_cast<int>(items_.size()),
                   2 * kPadding + kRowHeight, std::max(screenHeight, 2 * kPadding + kRowHeight));
    // Kept on the screen: moved left and up as far as needed, never past the top-left.
    const int x = std::max(0, std::min(rootX, screenWidth - width_));
    const int y = std::max(0, std::min(rootY, screenHeight - height_));

    window_ = xcb_generate_id(connection_);
    const std::uint32_t mask =
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER | XCB_CW_EVENT_MASK;
    const std::uint32_t values[] = {
        screen->white_pixel, 1, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(height_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    xcb_map_window(connection_, window_);
    surface_.reset(cairo_xcb_surface_create(connection_, window_, visual, width_, height_));
    xcb_flush(connection_);
}

X11PopupMenu::~X11PopupMenu() {
    if (pointerGrabbed_)
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    if (keyboardGrabbed_)
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    cairo_surface_finish(surface_.get()); // its last requests go out before the window goes
    surface_.reset();
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    release(font_);
}

bool X11PopupMenu::grab() {
    // Every pointer event comes to the menu, in its coordinates, wherever the pointer is.
    xcb_grab_pointer_cookie_t pointer{};
    xcb_grab_keyboard_cookie_t keyboard{};
    if (!pointerGrabbed_)
        pointer = xcb_grab_pointer(connection_, 0, window_,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION,
                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                   XCB_CURRENT_TIME);
    if (!keyboardGrabbed_)
        keyboard = xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
    if (!pointerGrabbed_) {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(connection_, pointer, nullptr);
        pointerGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    if (!keyboardGrabbed_) {
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection_, keyboard, nullptr);
        keyboardGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    return grabbed();
}

int X11PopupMenu::itemAt(int x, int y) const {
    if (x < 0 || x >= width_ || y < kPadding)
        return -1;
    const int row = (y - kPadding) / kRowHeight;
    return row < static_cast<int>(items_.size()) ? row : -1;
}

void X11PopupMenu::highlight(int item) {
    if (item != highlighted_) {
        highlighted_ = item;
        dirty_ = true;
    }
}

void X11PopupMenu::choose(int item) {
    if (state_ != State::open || item < 0)
        return;
    chosenItem_ = item;
    state_ = State::chosen;
}

void X11PopupMenu::dismiss() {
    if (state_ == State::open)
        state_ = State::dismissed;
}

void X11PopupMenu::pointerMoved(int x, int y) {
    const int item = itemAt(x, y);
    if (item >= 0 && item != highlighted_)
        armed_ = true;
    highlight(item);
}

void X11PopupMenu::buttonPressed(int x, int y, int button) {
    if (isWheel(button))
        return;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        if (state_ == State::open)
            releasePending_ = true;
        dismiss(); // a click outside closes the menu and goes nowhere else
        return;
    }
    armed_ = true;
    highlight(itemAt(x, y));
}

void X11PopupMenu::buttonReleased(int x, int y, int button) {
    if (isWheel(button))
        return;
    releasePending_ = false;
    if (!armed_)
        return;
    const int item = itemAt(x, y);
    highlight(item);
    choose(item);
}

void X11PopupMenu::keyPressed(std::uint32_t keysym) {
    const int count = static_cast<int>(items_.size());
    switch (keysym) {
    case kKeysymEscape:
        dismiss();
        break;
    case kKeysymReturn:
    case kKeysymKeypadEnter:
        if (highlighted_ >= 0)
            choose(highlighted_);
        else
            dismiss();
        break;
    case kKeysymDown:
    case kKeysymKeypadDown:
        highlight(highlighted_ < 0 ? 0 : (highlighted_ + 1) % count);
        break;
    case kKeysymUp:
    case kKeysymKeypadUp:
        highlight(highlighted_ <= 0 ? count - 1 : highlighted_ - 1);
        break;
    default:
        break;
    }
}

bool X11PopupMenu::chosen(std::int64_t* tag) const {
    if (state_ != State::chosen)
        return false;
    if (tag)
        *tag = items_[static_cast<std::size_t>(chosenItem_)].tag;
    return true;
}

void X11PopupMenu::paint() {
    if (!dirty_)
        return;
    dirty_ = false;
    {
        MenuPainter painter(surface_.get(), width_, height_);
        const double w = width_, h = height_;
        painter.fill(Rect{{0, 0}, {w, h}}, kBorder);
        painter.fill(Rect{{1, 1}, {w - 2, h - 2}}, kBackground);
        const double ascent = fontAscent(font_), descent = fontDescent(font_);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const double top = kPadding + kRowHeight * static_cast<double>(i);
            const bool lit = static_cast<int>(i) == highlighted_;
            if (lit)
                painter.fill(Rect{{1, top}, {w - 2, kRowHeight}}, kHighlight);
            const double* ink = lit ? kHighlightedText : kText;
            if (items_[i].checked)
                painter.checkMark(top, ink);
            const double baseline = std::round(top + (kRowHeight + ascent - descent) / 2);
            painter.text(items_[i].title, font_, kCheckColumn, baseline, ink);
        }
    }
    cairo_surface_flush(surface_.get());
    xcb_flush(connection_);
}

} // namespace zel::platform
