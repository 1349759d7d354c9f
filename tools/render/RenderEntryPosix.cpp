// The program entry on POSIX systems: the arguments are taken as they come (UTF-8).
#include "RenderEntry.h"

int main(int argc, char** argv) {
    return renderMain(std::vector<std::string>(argv + 1, argv + argc));
}
