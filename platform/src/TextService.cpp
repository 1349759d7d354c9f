/*
 * Builds the process's one table of font faces from a folder and answers which face serves a name,
 * a bold variant or a character. The first call of textService() runs build(), which settles the
 * folder, loads its files in name order and picks the fallback face. A folder set with
 * setBundledFontFolder counts only if it is set before that first call, and asking for the folder
 * or the file list is enough to trigger it. The order of `faces` matters afterwards, as it breaks
 * ties in the searches.
 */
#include "TextService.h"

#include "ModuleFolder.h"
#include "Utf.h"
#include "zel/platform/Font.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zel::platform {

namespace {

std::string& requestedFolder() {
    static std::string folder;
    return folder;
}

bool isFontFile(const std::filesystem::path& path) {
    const std::string ext = fontNameKey(path.extension().u8string());
    return ext == ".otf" || ext == ".ttf" || ext == ".otc" || ext == ".ttc";
}

// The whole file, or nothing when it cannot be read. Paths are UTF-8; the filesystem library
// opens them in the system's own form (UTF-16 on Windows).
std::shared_ptr<const std::vector<unsigned char>> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    // Tells a read error from a file that is merely empty, which yields an empty vector.
    if (in.bad())
        return nullptr;
    return bytes;
}

void loadFolder(TextService& s) {
    // With the error code overloads a missing or unreadable folder ends the loop and leaves no
    // files, where the others would throw.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::u8path(s.fontFolder);
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error) && isFontFile(it->path()))
            files.push_back(it->path());
    // Directory order is unspecified; sorting makes the choice among equally good faces the same
    // on each run.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        const std::string file = s.fontFolder + "/" + path.filename().u8string();
        auto faces = loadBundledFaces(s.library, file, readFile(path));
        if (faces.empty())
            continue;
        // Only files that gave at least one face are listed; a collection may add several faces
        // under one file.
        s.bundledFiles.push_back(file);
        for (auto& face : faces)
            s.faces.push_back(std::move(face));
    }
}

TextService* build() {
    auto* s = new TextService();
    s->fontFolder = requestedFolder();
    if (s->fontFolder.empty()) {
        // Resources/fonts beside the folder of the library this code was linked into.
        const std::string module = moduleFolder();
        if (!module.empty())
            s->fontFolder = module + "/../Resources/fonts";
    }
    // FreeType returns nonzero on failure; the service then exists without faces, and its fallback
    // stays null.
    if (FT_Init_FreeType(&s->library))
        s->library = nullptr;
    if (s->library && !s->fontFolder.empty())
        loadFolder(*s);
    // The size of the array counts the terminating zero, hence the - 1.
    s->fallback = s->byName(utf8FromUtf16(kBundledFontRegular, std::size(kBundledFontRegular) - 1));
    if (!s->fallback && !s->faces.empty())
        s->fallback = s->byName(s->faces.front()->family);
    return s;
}

// How far `face` is from the weight asked for, upright faces first.
int distance(const BundledFace& face, int weight, bool italic) {
    // The slant penalty outweighs any usual weight gap: for upright 400, an upright 700 scores 300
    // and an italic 400 scores 10000.
    return (face.italic != italic ? 10000 : 0) + std::abs(face.weight - weight);
}

} // namespace

// Each pass goes through all the faces before a looser one starts, so a PostScript name wins over
// another face's full name even when that face comes earlier. In the family pass the strict
// comparison keeps the first of equals: of weights 300 and 500, both 100 away from 400, the one
// loaded first.
const BundledFace* TextService::byName(const std::string& name) const {
    const std::string wanted = fontNameKey(name);
    for (const auto& face : faces)
        if (face->postScriptKey == wanted)
            return face.get();
    for (const auto& face : faces)
        for (const std::string& full : face->fullNameKeys)
            if (full == wanted)
                return face.get();
    const std::string family = familyNameKey(name);
    const BundledFace* best = nullptr;
    for (const auto& face : faces)
        for (const std::string& each : face->familyKeys)
            if (each == family &&
                (!best || distance(*face, 400, false) < distance(*best, 400, false)))
                best = face.get();
    return best;
}

// Faces below 600 do not count as bold. A face that is itself heavy enough may be the answer.
const BundledFace* TextService::boldOf(const BundledFace& face) const {
    const BundledFace* best = nullptr;
    for (const auto& each : faces)
        if (each->italic == face.italic && each->weight >= 600 && each->family == face.family &&
            (!best || distance(*each, 700, face.italic) < distance(*best, 700, face.italic)))
            best = each.get();
    return best;
}

const BundledFace* TextService::covering(const BundledFace& face, hb_codepoint_t character) const {
    if (face.has(character))
        return &face;
    for (const auto& each : faces)
        if (each->has(character))
            return each.get();
    return &face;
}

TextService& textService() {
    // Made once, whichever thread asks first, and never torn down: what is kept may still hold
    // its faces while the process ends.
    static TextService* service = build();
    return *service;
}

std::mutex& textLibrary() {
    static std::mutex mutex;
    return mutex;
}

void setBundledFontFolder(const std::string& folder) {
    requestedFolder() = folder;
}

std::string bundledFontFolder() {
    return textService().fontFolder;
}

std::vector<std::string> bundledFontFiles() {
    return textService().bundledFiles;
}

} // namespace zel::platform
