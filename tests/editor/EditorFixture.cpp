/*
 * Runs a real component's editor inside a headless view service, so that tests can send it events
 * and read back what it paints. Set-up installs the service globally before the editor attaches,
 * and tear-down takes things apart from the editor outwards. Input goes to the host view as
 * platform events, while a repaint copies the host's picture into a buffer that the pixel lookups
 * then read.
 */
#include "EditorFixture.h"

#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Font.h"
#include "zel/platform/Image.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace trv::vst3::test {

void EditorTest::SetUp() {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    host = service->createHostView({520, 764});
    driver = std::make_unique<ComponentDriver>();
    handler = owned(new RecordingHandler());
    component()->setComponentHandler(handler);
    editor = makeEditor(component());
    ASSERT_EQ(attach(editor, host), kResultOk);
}

void EditorTest::TearDown() {
    // The editor goes first, while the component and the view service it is attached to still
    // exist.
    editor = nullptr; // removed by its destructor
    driver.reset();
    service.reset();
    // Tests that run later may expect no installed service, as the detached editor tests do when
    // they check for null.
    ZelSetViewService(nullptr);
}

IPtr<IPlugView> EditorTest::makeEditor(Component* c) {
    IPtr<IPlugView> view = owned(c->createView(Vst::ViewType::kEditor));
    // A new editor opens at 390 by 573; this size brings it to scale 1.
    ViewRect r{0, 0, 520, 764};
    view->onSize(&r);
    return view;
}

tresult EditorTest::attach(IPlugView* view, zel::platform::View* hostView) {
    FUnknownPtr<IEditorHeadless> headless(view);
    return headless ? headless->attachToView(hostView) : kNoInterface;
}

zel::platform::Event EditorTest::mouse(zel::platform::EventType type, float x, float y,
                                       std::uint64_t flags, int clicks) const {
    zel::platform::Event e;
    e.type = type;
    e.clickCount = clicks;
    e.modifierFlags = flags;
    e.locationInWindow = {x * scale, y * scale};
    return e;
}

void EditorTest::press(float x, float y, std::uint64_t flags, int clicks) {
    service->sendEvent(host, mouse(zel::platform::EventType::mouseDown, x, y, flags, clicks));
}

void EditorTest::moveTo(float x, float y, std::uint64_t flags) {
    service->sendEvent(host, mouse(zel::platform::EventType::mouseDragged, x, y, flags));
}

void EditorTest::release(float x, float y) {
    service->sendEvent(host, mouse(zel::platform::EventType::mouseUp, x, y));
}

void EditorTest::wheel(float x, float y, double delta, bool precise, std::uint64_t flags) {
    zel::platform::Event e = mouse(zel::platform::EventType::scrollWheel, x, y, flags);
    e.scrollingDeltaY = delta;
    e.hasPreciseScrollingDeltas = precise;
    service->sendEvent(host, e);
}

void EditorTest::key(std::uint16_t keyCode) {
    zel::platform::Event e;
    e.type = zel::platform::EventType::keyDown;
    e.keyCode = keyCode;
    service->sendEvent(host, e);
}

void EditorTest::repaint() {
    service->advanceClock(0.04); // one tick of the editor's timer: it asks for a paint
    zel::platform::Image* shot = service->display(host);
    ASSERT_NE(shot, nullptr);
    imageWidth = zel::platform::imageWidth(shot);
    imageStride = zel::platform::imageBytesPerRow(shot);
    const auto* data = static_cast<const std::uint8_t*>(zel::platform::imageData(shot));
    const std::size_t stride = zel::platform::imageBytesPerRow(shot);
    // Padding bytes count too: rows are stride bytes long, and pixel() steps by that same stride.
    image.assign(stride * zel::platform::imageHeight(shot), 0);
    std::memcpy(image.data(), data, image.size());
    zel::platform::release(shot);
}

EditorTest::Pixel EditorTest::pixel(float x, float y) {
    const int px = static_cast<int>(std::floor(x * scale)),
              py = static_cast<int>(std::floor(y * scale));
    // Bytes lie blue, green, red, alpha, with the colour multiplied by alpha. A colour byte of 64
    // at alpha 128 gives 64 * 255 / 128 = 127, and alpha 0 gives 0 without dividing. The point has
    // to lie inside the picture of the last repaint().
    const std::uint8_t* p = image.data() + py * imageStride + px * 4;
    const int a = p[3];
    auto straight = [a](int c) {
        return a ? c * 255 / a : 0;
    };
    return Pixel{straight(p[2]), straight(p[1]), straight(p[0]), a};
}

} // namespace trv::vst3::test
