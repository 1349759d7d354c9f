/*
 * Paints the editor off screen into an RGBA picture and moves such pictures to and from PNG files.
 * paintPanel sets up a headless view service, a component and its view for one picture and tears
 * them down again, so each picture comes from a fresh component. panelFileName takes the same
 * state and scale as paintPanel, which keeps a picture and its file in step. A picture of width 0
 * stands for failure in painting, reading and writing alike.
 */
#include "PanelPicture.h"

#include "ComponentDriver.h"
#include "ComponentTestAccess.h"
#include "trv/vst3/EditorHeadless.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Font.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace trv::vst3::test {

namespace {

void defaults(Component&) {}

void loFiOut(Component& c) {
    c.setParamNormalized(idOf(trv::Parameter::loFi), 1.0);
    c.setParamNormalized(idOf(trv::Parameter::meterMode), 1.0);
    // Current for half a second: far longer than the paint that follows.
    ComponentTestAccess::publishMeter(c, 4.0, kMeterModeOut, meterClockMs());
}

void moduleOffSlay(Component& c) {
    c.setParamNormalized(idOf(trv::Parameter::moduleOn), 0.0);
    c.setParamNormalized(idOf(trv::Parameter::slay), 0.33);
}

// Straight colour as the PNG writer stores it.
std::uint8_t straight(std::uint8_t c, std::uint8_t a) {
    // Rounds to the nearest value: 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 leaves
    // no colour to recover and would divide by zero, so it gives 0.
    return a ? static_cast<std::uint8_t>((c * 255 + a / 2) / a) : 0;
}

} // namespace

// The first entry is the baseline PanelPictureTest compares the others with, and the names become
// part of the fixture file names.
const PanelState kPanelStates[3] = {
    {"defaults", defaults},
    {"lofi-out", loFiOut},
    {"module-off-slay-0.33", moduleOffSlay},
};

const float kPanelContentScales[2] = {1.0f, 2.0f};

PanelPicture paintPanel(const PanelState& state, float contentScale) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    PanelPicture picture;
    {
        // The inner block ends the view and the driver before the service is destroyed.
        ComponentDriver driver;
        IPtr<IPlugView> view = owned(driver.component->createView(Vst::ViewType::kEditor));
        // The scale comes first, since the host view below takes its size from what the view
        // reports afterwards.
        FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(contentScale);
        ViewRect r{};
        view->getSize(&r);
        zel::platform::View* host =
            service->createHostView({double(r.getWidth()), double(r.getHeight())});
        FUnknownPtr<IEditorHeadless>(view)->attachToView(host);
        state.prepare(*driver.component);
        service->advanceClock(0.04); // one tick of the editor's timer
        if (zel::platform::Image* shot = service->display(host)) {
            picture.width = zel::platform::imageWidth(shot);
            picture.height = zel::platform::imageHeight(shot);
            const auto* data = static_cast<const std::uint8_t*>(zel::platform::imageData(shot));
            const std::size_t stride = zel::platform::imageBytesPerRow(shot);
            picture.rgba.resize(std::size_t(picture.width) * picture.height * 4);
            for (int y = 0; y < picture.height; ++y) {
                // Source rows are stride bytes apart, which may be more than width * 4; the
                // picture's own rows are packed.
                const std::uint8_t* s = data + y * stride; // B, G, R, A premultiplied
                std::uint8_t* d = picture.rgba.data() + std::size_t(y) * picture.width * 4;
                for (int x = 0; x < picture.width; ++x, s += 4, d += 4) {
                    d[0] = straight(s[2], s[3]);
                    d[1] = straight(s[1], s[3]);
                    d[2] = straight(s[0], s[3]);
                    d[3] = s[3];
                }
            }
            zel::platform::release(shot);
        }
        view->removed();
    }
    service.reset();
    ZelSetViewService(nullptr);
    return picture;
}

std::string panelFileName(const PanelState& state, float contentScale) {
    char scale[16];
    // Two decimals even for round values: content scale 2 gives "1.50".
    std::snprintf(scale, sizeof scale, "%.2f", contentScale * 0.75f);
    return std::string(state.name) + "-" + scale + ".png";
}

PanelPicture readPanelPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PanelPicture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // PNG_IMAGE_SIZE depends on the format, so the format is set before the buffer is sized.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    // Filled in only once the pixels are read, so both failures above return width 0.
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba = std::move(pixels);
    return picture;
}

bool writePanelPng(const PanelPicture& picture, const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // A picture without width is refused before libpng sees it. The row stride of 0 tells libpng
    // that the rows are packed.
    return picture.width > 0 &&
           png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr);
}

} // namespace trv::vst3::test
