#pragma once

#include <string>

namespace trv::host {
class PluginInstance;
}

namespace trv::render {

class PendingFile;

// Draws the effect's editor, as it stands now, as a PNG into the file's write path through
// the editor's own headless drawing interface: the same component, so its knobs show the current
// settings and its meter the last block. `contentScale` is the host content scale (1: 390 by 573
// pixels). The file is checked to be whole and synced; the caller commits it. False with a
// one-line `error` when the effect has no such editor, refuses the scale, or the file cannot be
// written.
bool drawEditorPicture(trv::host::PluginInstance& plugin, PendingFile& file, double contentScale,
                       std::string& error);

} // namespace trv::render
