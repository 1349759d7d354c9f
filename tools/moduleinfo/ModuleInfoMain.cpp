// Writes a bundle's moduleinfo.json: loads the bundle as a host does and lets the SDK's module
// info creator describe its factory and classes.
//   ztv_moduleinfo <bundle.vst3> <output.json> [module version]
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/moduleinfo/moduleinfocreator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <bundle.vst3> <output.json> [module version]\n", argv[0]);
        return 2;
    }
    std::string bundle = argv[1];
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    std::string error;
    VST3::Hosting::Module::Ptr module = VST3::Hosting::Module::create(bundle, error);
    if (!module) {
        std::fprintf(stderr, "ztv_moduleinfo: cannot load %s: %s\n", bundle.c_str(), error.c_str());
        return 1;
    }
    auto info = Steinberg::ModuleInfoLib::createModuleInfo(*module, false);
    if (argc == 4)
        info.version = argv[3];
    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::trunc);
        Steinberg::ModuleInfoLib::outputJson(info, stream);
        stream.flush();
        if (!stream) {
            std::fprintf(stderr, "ztv_moduleinfo: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    // std::filesystem::rename replaces an existing file on Windows too, where std::rename fails.
    std::error_code renameError;
    std::filesystem::rename(temporary, output, renameError);
    if (renameError) {
        std::fprintf(stderr, "ztv_moduleinfo: cannot replace %s\n", output.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
