// The program entry on Windows (linked with -municode): the arguments as the wide-character
// command line gives them, whatever the code page, converted to UTF-8.
#include "RenderEntry.h"
#include "WideText.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    // The tool's messages are UTF-8, file names included: a console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(trv::render::utf8Text(argv[i]));
    return renderMain(arguments);
}
