#include "EditorPicture.h"

#include "trv/editor/EditorHeadless.h"
#include "FileReplacement.h"
#include "PluginInstance.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace trv::render {

using namespace Steinberg;

bool drawEditorPicture(trv::host::PluginInstance& plugin, PendingFile& file, double contentScale,
                       std::string& error) {
    IPtr<IPlugView> view = plugin.controller()
                               ? owned(plugin.controller()->createView(Vst::ViewType::kEditor))
                               : nullptr;
    if (!view) {
        error = "--editor-png: the effect has no editor";
        return false;
    }
    // Asked for by its IID alone: a host knows the interface only by that.
    trv::vst3::IEditorHeadless* headless = nullptr;
    if (view->queryInterface(trv::vst3::IEditorHeadless_iid, reinterpret_cast<void**>(&headless)) !=
            kResultOk ||
        !headless) {
        error = "--editor-png: the effect's editor cannot draw without a display";
        return false;
    }
    IPtr<trv::vst3::IEditorHeadless> drawing = owned(headless);
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid,
                             reinterpret_cast<void**>(&scaling)) == kResultOk &&
        scaling) {
        const tresult scaled = scaling->setContentScaleFactor(static_cast<float>(contentScale));
        scaling->release();
        if (scaled != kResultOk) {
            error = "--editor-png: the editor refused the scale " + std::to_string(contentScale);
            return false;
        }
    }
    if (drawing->writePng(file.temporaryPath().c_str()) != kResultOk) {
        error = "--editor-png: cannot write " + file.path();
        return false;
    }
    return true;
}

} // namespace trv::render
