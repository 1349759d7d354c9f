/*
 * Shared fixture for text tests: it sets the font folder once per suite, before the first test,
 * and offers helpers to make a font and measure a string.
 */
#pragma once

#include "FontFile.h"
#include "zel/platform/Font.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <string>

// Tests of the text layer over the faces of the test's font folder (kFonts).
class TextLayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zel::platform::setBundledFontFolder(kFonts); }

    // The caller releases the font.
    static zel::platform::Font* font(const std::u16string& name, double size) {
        return zel::platform::createFontWithName(name.data(), name.size(), size);
    }
    static double width(const std::u16string& text, const zel::platform::Font* f) {
        // Measured without a colour, since nothing is drawn; the temporary line is released before
        // returning.
        zel::platform::TextLine* line = zel::platform::createTextLine(
            text.data(), text.size(), zel::platform::TextAttributes{f, nullptr});
        const double w = zel::platform::typographicBounds(line).width;
        zel::platform::release(line);
        return w;
    }
};
