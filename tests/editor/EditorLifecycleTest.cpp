/*
 * Checks how an editor view is sized, attached, removed and destroyed, and what its host is asked
 * or told on the way. One group works on a view with no host view and no installed view service;
 * the other uses the attached editor of the shared fixture. Size tests follow a content scale
 * through the frame's resize request to the size the view reports, and the last test writes the
 * panel to a PNG file with a service that exists only for that call.
 */
#include "EditorFixture.h"
#include "PngHeader.h"

#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Image.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace Steinberg;

namespace trv::vst3::test {
namespace {

// A frame whose host accepts or refuses resizes, and records what it was asked.
class Frame final : public FObject, public IPlugFrame {
public:
    // A new FObject already counts one reference, which owned() takes over at the call sites.
    explicit Frame(tresult answer) : answer(answer) {}
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* r) override {
        // Keeps only the last request, so a test can tell a refused resize from one that was not
        // asked for.
        asked = *r;
        return answer;
    }
    tresult answer;
    ViewRect asked{};
    OBJ_METHODS(Frame, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(IPlugFrame)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

ViewRect sizeOf(IPlugView* view) {
    ViewRect r{};
    view->getSize(&r);
    return r;
}

// Detached editors of a fresh component, as hosts create them.
class DetachedEditor : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the component outlives the view made from it.
    ComponentDriver driver;
    IPtr<IPlugView> view = owned(driver.component->createView(Vst::ViewType::kEditor));
    FUnknownPtr<IPlugViewContentScaleSupport> scaling{view};
};

TEST_F(DetachedEditor, StartsAt390By573AndAnswersItsSizeConstraint) {
    ASSERT_TRUE(view);
    EXPECT_EQ(driver.component->createView("other"), nullptr);
    EXPECT_EQ(driver.component->createView(nullptr), nullptr);
    // The opening size is three quarters of the 520 by 764 base units: 520 * 0.75 = 390 and 764 *
    // 0.75 = 573.
    const ViewRect r = sizeOf(view);
    EXPECT_EQ(r.right, 390);
    EXPECT_EQ(r.bottom, 573);
    // The origin is kept and only the far corner moves: 10 + 390 = 400 and 20 + 573 = 593.
    ViewRect proposed{10, 20, 900, 900};
    EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultOk);
    EXPECT_EQ(proposed.left, 10);
    EXPECT_EQ(proposed.top, 20);
    EXPECT_EQ(proposed.right, 400);
    EXPECT_EQ(proposed.bottom, 593);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    EXPECT_EQ(view->canResize(), kResultFalse);
}

TEST_F(DetachedEditor, ContentScalesMultiplyTheInitialSize) {
    ASSERT_TRUE(scaling);
    // The cases share one view and depend on their order: a rejected factor must leave the size of
    // the last accepted one, here 195 by 287 from factor 0.5. Factors 0.5 and 4 themselves are
    // still accepted, and NaN is refused like a value outside that range.
    const struct {
        float factor;
        tresult result;
        int width, height;
    } cases[] = {
        {2.0f, kResultOk, 780, 1146},
        {0.5f, kResultOk, 195, 287}, // 286.5 away from zero
        {0.49f, kInvalidArgument, 195, 287},
        {4.01f, kInvalidArgument, 195, 287},
        {std::numeric_limits<float>::quiet_NaN(), kInvalidArgument, 195, 287},
        {std::numeric_limits<float>::infinity(), kInvalidArgument, 195, 287},
        {4.0f, kResultOk, 1560, 2292},
        {1.0f, kResultOk, 390, 573},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaling->setContentScaleFactor(c.factor), c.result) << c.factor;
        EXPECT_EQ(sizeOf(view).right, c.width) << c.factor;
        EXPECT_EQ(sizeOf(view).bottom, c.height) << c.factor;
    }
    // The scale follows: factor 2 draws at 1.5, so the constraint answers 780 by 1146.
    scaling->setContentScaleFactor(2.0f);
    ViewRect r{0, 0, 1, 1};
    view->checkSizeConstraint(&r);
    EXPECT_EQ(r.right, 780);
    EXPECT_EQ(r.bottom, 1146);
}

TEST_F(DetachedEditor, AHostThatRefusesTheResizeChangesNothing) {
    IPtr<Frame> refusing = owned(new Frame(kResultFalse));
    view->setFrame(refusing);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultFalse);
    EXPECT_EQ(refusing->asked.right, 780);
    EXPECT_EQ(sizeOf(view).right, 390);

    IPtr<Frame> accepting = owned(new Frame(kResultOk));
    view->setFrame(accepting);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(sizeOf(view).bottom, 1146);
    // The view belongs to the fixture and outlives this local frame, so it is told to let go of
    // the frame here.
    view->setFrame(nullptr);
}

TEST_F(DetachedEditor, OnSizeTakesTheSmallerRatio) {
    // The ratios are 1040 / 520 = 2 and 764 / 764 = 1. The smaller one keeps the whole panel
    // inside the view, while getSize goes on reporting the full 1040.
    ViewRect wide{0, 0, 1040, 764};
    EXPECT_EQ(view->onSize(&wide), kResultOk);
    ViewRect r{0, 0, 1, 1};
    view->checkSizeConstraint(&r);
    EXPECT_EQ(r.right, 520); // scale 1.0, not 2.0
    EXPECT_EQ(r.bottom, 764);
    ViewRect inverted{0, 0, 0, 10};
    EXPECT_EQ(view->onSize(&inverted), kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    EXPECT_EQ(sizeOf(view).right, 1040);
}

// The system's window type only: an X11 window with a run loop on Linux, an HWND on Windows.
#ifdef _WIN32
const FIDString kHostType = kPlatformTypeHWND;
const FIDString kOtherType = kPlatformTypeX11EmbedWindowID;
#else
const FIDString kHostType = kPlatformTypeX11EmbedWindowID;
const FIDString kOtherType = kPlatformTypeHWND;
#endif

TEST_F(DetachedEditor, AttachesOnlyAsTheSystemsWindowAndWithWhatItNeeds) {
    EXPECT_EQ(view->isPlatformTypeSupported(kHostType), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kOtherType), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    // A valid address, so that only the window type can be the cause of the next two refusals.
    int parent = 0;
    EXPECT_EQ(view->attached(&parent, kPlatformTypeNSView), kResultFalse);
    EXPECT_EQ(view->attached(&parent, kOtherType), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kHostType), kResultFalse);
    // Linux: no frame and no host context, so no run loop to run in. Windows: the parent is no
    // window. Nothing is made.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x400001), kHostType), kResultFalse);
    EXPECT_EQ(ZelViewService(), nullptr);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(EditorTest, AttachingTwiceIsRefusedAndRemovingTwiceIsHarmless) {
    EXPECT_EQ(attach(editor, host), kResultFalse);
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(attach(editor, host), kResultOk); // and again after removal
}

TEST_F(EditorTest, TwoEditorsShareTheClassAndTheSecondOutlivesTheFirst) {
    ComponentDriver other;
    IPtr<IPlugView> second = makeEditor(other.component);
    zel::platform::View* secondHost = service->createHostView({520, 764});
    ASSERT_EQ(attach(second, secondHost), kResultOk);
    ASSERT_EQ(editor->removed(), kResultOk); // unregisters the class

    // The reset to 1.0 and the picture show that the second editor still gets events and paints
    // after the first one's clean-up.
    other.component->setParamNormalized(5, 0.3);
    zel::platform::Event e = mouse(zel::platform::EventType::mouseDown, 398, 666);
    e.modifierFlags = 0x40000; // Control: reset Mix
    service->sendEvent(secondHost, e);
    EXPECT_EQ(other.component->getParamNormalized(5), 1.0);
    zel::platform::Image* shot = service->display(secondHost);
    EXPECT_NE(shot, nullptr);
    zel::platform::release(shot);
    second->removed();
}

TEST_F(EditorTest, DestroyingTheEditorDuringADragEndsTheEditOnce) {
    press(420, 472);
    moveTo(420, 462);
    // No mouse-up was sent: dropping the fixture's reference in mid-drag has to close the open
    // edit, and a second end would show in the log.
    editor = nullptr;
    EXPECT_EQ(handler->log(), (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
}

} // namespace
} // namespace trv::vst3::test

namespace trv::vst3::test {
namespace {

using trv::test::pngSize;

TEST_F(DetachedEditor, WritesAPictureOfItselfWithoutADisplay) {
    FUnknownPtr<IEditorHeadless> headless(view);
    ASSERT_TRUE(headless);
    const std::string path = ::testing::TempDir() + "editor.png";
    ASSERT_EQ(headless->writePng(path.c_str()), kResultOk);
    EXPECT_EQ(pngSize(path), (std::pair<std::uint32_t, std::uint32_t>{390, 573}));
    // The picture follows the view's current size, so the same path now holds 390 * 2 = 780 by 573
    // * 2 = 1146.
    scaling->setContentScaleFactor(2.0f);
    ASSERT_EQ(headless->writePng(path.c_str()), kResultOk);
    EXPECT_EQ(pngSize(path), (std::pair<std::uint32_t, std::uint32_t>{780, 1146}));
    EXPECT_EQ(ZelViewService(), nullptr); // its own service came and went
    EXPECT_EQ(headless->writePng("/nonexistent-folder/editor.png"), kResultFalse);
    EXPECT_EQ(headless->writePng(nullptr), kResultFalse);
}

} // namespace
} // namespace trv::vst3::test
