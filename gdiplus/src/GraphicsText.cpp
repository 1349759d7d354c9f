/*
 * Measures and draws a string as one platform text line, with no wrapping and no clipping to the
 * layout rectangle. Both methods shorten the text in the same way and lay it out with the platform
 * font the Font holds. Drawing also gives the line the brush's colour, while measuring needs no
 * colour and leaves the context alone.
 */
#include "zel/gdiplus/Brush.h"
#include "zel/gdiplus/Font.h"
#include "zel/gdiplus/Graphics.h"
#include "zel/gdiplus/StringFormat.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"
#include "zel/platform/TextLine.h"

namespace Gdiplus {

void Graphics::MeasureString(const wchar_t* text, int length, const Font* font,
                             const PointF& origin, const StringFormat*, RectF* result) {
    if (!font || !result)
        return;
    const std::u16string units = textUnits(text, length);
    zel::platform::TextLine* line =
        zel::platform::createTextLine(units.data(), units.size(), {font->font, nullptr});
    const double width = zel::platform::typographicBounds(line).width;
    zel::platform::release(line);
    result->X = origin.X;
    result->Y = origin.Y;
    // A third of the font size is added to the laid-out width: 4 for size 12. The height comes
    // from the font alone, so it is the same for every text, even an empty one.
    result->Width = static_cast<float>(width + font->size / 3.0);
    result->Height = static_cast<float>(zel::platform::fontAscent(font->font) +
                                        zel::platform::fontDescent(font->font));
}

void Graphics::DrawString(const wchar_t* text, int length, const Font* font, const RectF& layout,
                          const StringFormat* format, const SolidBrush* brush) {
    if (!font || !brush)
        return;
    const std::u16string units = textUnits(text, length);
    zel::platform::Color* color = createPlatformColor(brush->GetColor());
    zel::platform::TextLine* line =
        zel::platform::createTextLine(units.data(), units.size(), {font->font, color});
    const zel::platform::TypographicBounds bounds = zel::platform::typographicBounds(line);
    const double dx = format && format->alignment == StringAlignmentCenter
                          ? (layout.Width - bounds.width) / 2
                          : 0;
    const double dy = format && format->lineAlignment == StringAlignmentCenter
                          ? (layout.Height - bounds.ascent - bounds.descent) / 2
                          : 0;
    zel::platform::saveGState(context);
    // The origin on the baseline, then y up again for the glyphs.
    zel::platform::translateCTM(context, static_cast<float>(layout.X + dx),
                                static_cast<float>(layout.Y + dy + bounds.ascent));
    zel::platform::scaleCTM(context, 1, -1);
    // Both are set afresh so that the line starts at the new origin, wherever earlier text left
    // them.
    zel::platform::setTextMatrix(context, zel::platform::identityTransform());
    zel::platform::setTextPosition(context, 0, 0);
    zel::platform::drawLine(context, line);
    zel::platform::restoreGState(context);
    zel::platform::release(line);
    zel::platform::release(color);
}

} // namespace Gdiplus
