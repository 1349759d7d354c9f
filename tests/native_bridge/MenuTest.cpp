/*
 * Covers popup menus, from building the items to the id returned for a choice, and the conversion
 * of wide strings to UTF-16 that menu titles need. A chooser installed on the service answers in
 * place of a user and captures the items and location it was offered. The conversion tests call
 * ZelText::utf16 directly, including on malformed input.
 */
#include "WindowFixture.h"

using namespace zel::platform;
using MenuItem = HeadlessViewService::MenuItem;

namespace {

TEST_F(WindowTest, PopupMenusReturnTheChosenIdOrZero) {
    ZelWindow* w = make("W", nullptr, {{10, 10}, {100, 100}});
    void* menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(AppendMenuW(menu, MF_CHECKED, 3, L"Alpha"), 1);
    EXPECT_EQ(AppendMenuW(menu, MF_GRAYED | MF_DISABLED, 5, L"Beta"), 1);
    // A separator may have null text; it is shown with an empty title but keeps its id as the tag.
    EXPECT_EQ(AppendMenuW(menu, MF_SEPARATOR, 9, nullptr), 1);
    EXPECT_EQ(AppendMenuW(nullptr, 0, 1, L"x"), 0);

    std::vector<MenuItem> shown;
    Point where;
    // This is an index into the items, not an id: index 1 is Beta, so the call returns its id 5,
    // even though that item is grayed.
    int choice = 1;
    service->setMenuChooser([&](const std::vector<MenuItem>& items, Point location) {
        shown = items;
        where = location;
        return choice;
    });
    EXPECT_EQ(TrackPopupMenuEx(menu, 0x0100, 20, -4, w, nullptr), 5);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, u"Alpha");
    EXPECT_TRUE(shown[0].checked);
    EXPECT_EQ(shown[1].title, u"Beta");
    EXPECT_FALSE(shown[1].checked);
    EXPECT_EQ(shown[2].title, u"");
    EXPECT_EQ(shown[2].tag, 9);
    EXPECT_DOUBLE_EQ(where.x, 20); // the window's view units, not the screen's
    EXPECT_DOUBLE_EQ(where.y, -4);

    // A negative index means nothing was chosen, which is reported as 0.
    choice = -1;
    EXPECT_EQ(TrackPopupMenuEx(menu, 0, 0, 0, w, nullptr), 0);
    EXPECT_TRUE(log.size() == 1); // no message for a choice

    DestroyWindow(w);
    shown.clear();
    // Would give id 3 if a menu were shown, so the zeros below and the empty list prove that the
    // chooser was not called.
    choice = 0;
    EXPECT_EQ(TrackPopupMenuEx(menu, 0, 0, 0, w, nullptr), 0);
    EXPECT_EQ(TrackPopupMenuEx(menu, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(TrackPopupMenuEx(nullptr, 0, 0, 0, w, nullptr), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(DestroyMenu(menu), 1);
    EXPECT_EQ(DestroyMenu(nullptr), 1);
}

TEST(ZelTextTest, WideTextBecomesUtf16UnitForUnit) {
    // An unpaired surrogate is passed through unchanged rather than replaced or dropped.
    const wchar_t lone[] = {static_cast<wchar_t>(0xD800), 0};
    // U+1F600 shows the split: less 0x10000 it is 0xF600, whose upper bits 0x3D give 0xD83D and
    // whose low ten bits 0x200 give 0xDE00.
    const struct {
        const wchar_t* in;
        std::u16string out;
    } cases[] = {
        {L"\u0041\u00E9", u"\u0041\u00E9"},
        {L"\U0001F600", std::u16string{0xD83D, 0xDE00}},
        {lone, std::u16string{0xD800}},
        {L"", u""},
        {nullptr, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelText::utf16(c.in), c.out);
}

// Where wide characters are UTF-32 (not Windows, whose are UTF-16 already), values past the
// last code point still become two units.
TEST(ZelTextTest, Utf32PastTheLastCodePointStillBecomesTwoUnits) {
    if constexpr (sizeof(wchar_t) == 4) {
        // 0x110000 less 0x10000 is 0x100000; shifted by ten it is 0x400, which carries the first
        // unit from 0xD800 up to 0xDC00.
        const wchar_t beyond[] = {static_cast<wchar_t>(0x110000), 0x41, 0};
        const wchar_t negative[] = {static_cast<wchar_t>(-1), 0};
        EXPECT_EQ(ZelText::utf16(beyond), (std::u16string{0xDC00, 0xDC00, 0x41}));
        // The value is treated as unsigned 0xFFFFFFFF. The first unit keeps only the low 16 bits
        // of 0x40D7BF, which is 0xD7BF, and the low ten bits, all set, give 0xDFFF.
        EXPECT_EQ(ZelText::utf16(negative),
                  (std::u16string{static_cast<char16_t>(0xD800 + ((0xFFFFFFFFu - 0x10000) >> 10)),
                                  0xDFFF}));
    } else {
        GTEST_SKIP() << "wide characters are UTF-16 here";
    }
}

} // namespace
