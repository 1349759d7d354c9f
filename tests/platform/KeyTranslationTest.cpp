#include "KeyTranslation.h"
#include "zel/platform/Event.h"

#include <gtest/gtest.h>

using namespace zel::platform;

TEST(KeyTranslationTest, KeysymsMapToTheReplacedPlatformsKeyCodes) {
    const std::pair<std::uint32_t, std::uint16_t> table[] = {
        {0xff0d, 36},       {0xff09, 48},  {0x0020, 49},     {0xff08, 51},
        {0xff1b, 53},       {0xff50, 115}, {0xff55, 116},    {0xffff, 117},
        {0xff57, 119},      {0xff56, 121}, {0xff51, 123},    {0xff53, 124},
        {0xff54, 125},      {0xff52, 126}, {'a', kKeyOther}, {0xff8d, kKeyOther} /* keypad Enter */,
        {0xffbe, kKeyOther} /* F1 */};
    for (auto [keysym, code] : table)
        EXPECT_EQ(keyCodeForKeysym(keysym), code) << std::hex << keysym;
}

TEST(KeyTranslationTest, RepeatsAreTellingApartFromPresses) {
    KeyRepeatDetector keys;
    EXPECT_FALSE(keys.press(36, 100));
    keys.release(36, 150); // the server's repeat: release and press share a time stamp
    EXPECT_TRUE(keys.press(36, 150));
    EXPECT_TRUE(keys.press(36, 180)); // detectable repeat: a press without a release
    keys.release(36, 200);
    EXPECT_FALSE(keys.press(36, 260)); // a new press
    keys.release(36, 300);
    EXPECT_FALSE(keys.press(37, 300)); // another key at the same moment is no repeat
}
