/*
 * Has the plug-in's editor view draw itself into a pending file and then checks what arrived on
 * disk. The view comes from the controller and is asked for two optional interfaces: headless
 * drawing, which is required, and content scaling, which is skipped when absent. The scale has to
 * be set before drawing, and the trailer check has to pass before the sync.
 */
#include "EditorPicture.h"

#include "FileReplacement.h"
#include "PluginInstance.h"
#include "trv/vst3/EditorHeadless.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace trv::render {

using namespace Steinberg;

namespace {

// A PNG file ends with its IEND chunk: the drawing code does not see a write that fails only when
// the file is closed (a full disk), so the file itself is checked.
bool endsWithPngTrailer(const std::string& path) {
    static const unsigned char trailer[12] = {0,   0,   0,    0,    'I',  'E',
                                              'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::ate); // UTF-8
    // Opened at its end, the file gives its size through tellg(); a shorter one has no room for
    // the trailer to seek back over.
    if (!file || file.tellg() < static_cast<std::streamoff>(sizeof trailer))
        return false;
    unsigned char last[sizeof trailer] = {};
    file.seekg(-static_cast<std::streamoff>(sizeof trailer), std::ios::end);
    file.read(reinterpret_cast<char*>(last), sizeof last);
    return file && std::memcmp(last, trailer, sizeof trailer) == 0;
}

} // namespace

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
    // queryInterface handed over a reference; owned() adopts it, so every return below releases
    // it.
    IPtr<trv::vst3::IEditorHeadless> drawing = owned(headless);
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid,
                             reinterpret_cast<void**>(&scaling)) == kResultOk &&
        scaling) {
        const tresult scaled = scaling->setContentScaleFactor(static_cast<float>(contentScale));
        // Released before the result is looked at, so that the refusal path drops the reference
        // too.
        scaling->release();
        if (scaled != kResultOk) {
            error = "--editor-png: the editor refused the scale " + std::to_string(contentScale);
            return false;
        }
    }
    // A device written directly cannot be read back for its trailer, so there the drawing's own
    // result decides.
    if (drawing->writePng(file.writePath().c_str()) != kResultOk ||
        (file.isStaged() && !endsWithPngTrailer(file.writePath()))) {
        error = "--editor-png: cannot write " + file.path() + ": the file could not be completed";
        return false;
    }
    return file.sync(error);
}

} // namespace trv::render
