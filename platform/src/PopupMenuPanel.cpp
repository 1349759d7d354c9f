/*
 * Runs a popup menu as a small state machine that its owner feeds with pointer, button and key
 * events. The constructor measures the titles to fix the panel's size; events then move the
 * highlight and take the state from open to chosen or dismissed, after which it does not change
 * again. A changed highlight marks the panel dirty, and paint redraws the whole menu only then.
 * MenuPainter does the drawing off screen and puts the result on the window's surface when it is
 * destroyed. The choice is read back through chosen.
 */
#include "PopupMenuPanel.h"
#include "ContextRecord.h"
#include "zel/platform/Color.h"
#include "zel/platform/Font.h"
#include "zel/platform/TextLine.h"

#include <algorithm>
#include <cmath>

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

// The painting of one menu: a context on the window's surface with a colour space for the
// colours it makes, all released when the paint is done.
class MenuPainter {
public:
    MenuPainter(cairo_surface_t* surface, int width, int height)
        : cr_(cairo_create(surface)), space_(createDeviceRGBColorSpace()) {
        // The group must be open before the context is made, so that the context's drawing lands
        // in it.
        cairo_push_group(cr_.get()); // drawn off screen, shown at once
        context_ = createContextForCairo(cr_.get(), width, height);
    }
    // The drawing context goes before the group is popped. The source operator then replaces the
    // window's pixels, alpha included, instead of blending over the previous paint.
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

    // The tick is centred in its square: x runs from 6.5 to 15.5 and y from 7.5 to 14.5 below top,
    // both around 11, half of the 22-pixel column and row.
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
        // The stroke becomes an area to fill, so the mark takes the fill colour. Width, cap and
        // join have to be set before this.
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
        // Moving first puts the origin on the baseline, so the flip turns the text about it and
        // not about the window's top.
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

// The font has to exist before the titles are measured with it, and stays for painting until the
// destructor releases it.
PopupMenuPanel::PopupMenuPanel(std::vector<MenuItemRecord> items, int screenWidth, int screenHeight)
    : items_(std::move(items)) {
    font_ = createFontWithName(kBundledFontRegular,
                               std::char_traits<char16_t>::length(kBundledFontRegular), kFontSize);
    double widest = 0;
    for (const MenuItemRecord& item : items_) {
        TextLine* line = createTextLine(item.title.data(), item.title.size(), {font_, nullptr});
        widest = std::max(widest, typographicBounds(line).width);
        release(line);
    }
    // A widest title of 150.2 gives 188.2, rounded up to 189; one of 70 gives 108 and is raised to
    // 120. The upper bound is itself kept at the minimum or more, because clamp needs its bounds
    // in order.
    width_ = std::clamp(static_cast<int>(std::ceil(kCheckColumn + widest + kTrailing)), kMinWidth,
                        std::max(kMinWidth, screenWidth));
    // Three items take 8 + 66 = 74 pixels. Room for one row is kept even for an empty list or a
    // tiny screen.
    height_ =
        std::clamp(2 * kPadding + kRowHeight * static_cast<int>(items_.size()),
                   2 * kPadding + kRowHeight, std::max(screenHeight, 2 * kPadding + kRowHeight));
}

PopupMenuPanel::~PopupMenuPanel() {
    release(font_);
}

// Gives the row under a point, or -1 over the padding, beside the panel or past the last item. At
// y = 50 the row is 46 / 22 = 2.
int PopupMenuPanel::itemAt(int x, int y) const {
    // The top padding must be refused here: integer division rounds toward zero, so y = 3 would
    // otherwise count as row 0.
    if (x < 0 || x >= width_ || y < kPadding)
        return -1;
    const int row = (y - kPadding) / kRowHeight;
    return row < static_cast<int>(items_.size()) ? row : -1;
}

void PopupMenuPanel::highlight(int item) {
    if (item != highlighted_) {
        highlighted_ = item;
        dirty_ = true;
    }
}

// Acts only while the menu is open, so a later event cannot change a choice or revive a dismissed
// menu. A release over no item leaves it open.
void PopupMenuPanel::choose(int item) {
    if (state_ != State::open || item < 0)
        return;
    chosenItem_ = item;
    state_ = State::chosen;
}

void PopupMenuPanel::dismiss() {
    if (state_ == State::open)
        state_ = State::dismissed;
}

// Moving onto an item that is not yet highlighted arms the panel, which lets the next release
// choose. Leaving the items clears the highlight but does not disarm.
void PopupMenuPanel::pointerMoved(int x, int y) {
    const int item = itemAt(x, y);
    if (item >= 0 && item != highlighted_)
        armed_ = true;
    highlight(item);
}

void PopupMenuPanel::buttonPressed(int x, int y, bool wheel) {
    if (wheel)
        return;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // The button of this press is still down although the menu is closing; buttonReleased
        // clears the flag.
        if (state_ == State::open)
            releasePending_ = true;
        dismiss(); // a click outside closes the menu and goes nowhere else
        return;
    }
    armed_ = true;
    highlight(itemAt(x, y));
}

void PopupMenuPanel::buttonReleased(int x, int y, bool wheel) {
    if (wheel)
        return;
    releasePending_ = false;
    // A release counts only after a press inside or a move onto another item, so one left over
    // from before the menu was used picks nothing.
    if (!armed_)
        return;
    const int item = itemAt(x, y);
    highlight(item);
    choose(item);
}

// Enter without a highlight closes the menu like escape.
void PopupMenuPanel::keyPressed(Key key) {
    const int count = static_cast<int>(items_.size());
    switch (key) {
    case Key::escape:
        dismiss();
        break;
    case Key::enter:
        if (highlighted_ >= 0)
            choose(highlighted_);
        else
            dismiss();
        break;
    case Key::down:
        // Wraps round: with three items, row 2 goes to (2 + 1) % 3 = 0, and no highlight starts at
        // the first row.
        highlight(highlighted_ < 0 ? 0 : (highlighted_ + 1) % count);
        break;
    case Key::up:
        // Both the first row and no highlight go to the last row.
        highlight(highlighted_ <= 0 ? count - 1 : highlighted_ - 1);
        break;
    case Key::other:
        break;
    }
}

// The tag is written only when an item was chosen, and may be null for a caller that just asks
// whether one was.
bool PopupMenuPanel::chosen(std::int64_t* tag) const {
    if (state_ != State::chosen)
        return false;
    if (tag)
        *tag = items_[static_cast<std::size_t>(chosenItem_)].tag;
    return true;
}

// Returns whether anything was drawn; false leaves the surface as it was.
bool PopupMenuPanel::paint(cairo_surface_t* surface) {
    if (!dirty_)
        return false;
    dirty_ = false;
    {
        // The inner block ends the painter's life before the flush below, since its destructor is
        // what puts the picture on the surface.
        MenuPainter painter(surface, width_, height_);
        const double w = width_, h = height_;
        // The border is a full rectangle, and the background over it, one pixel smaller on each
        // side, leaves the frame. The highlight keeps to the same inset.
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
            // Centres the text's ascent and descent in the row and rounds to a whole pixel. With
            // ascent 12 and descent 3 the first row gives 4 + 31 / 2 = 19.5, so 20.
            const double baseline = std::round(top + (kRowHeight + ascent - descent) / 2);
            painter.text(items_[i].title, font_, kCheckColumn, baseline, ink);
        }
    }
    cairo_surface_flush(surface);
    return true;
}

} // namespace zel::platform
