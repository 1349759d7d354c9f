#pragma once

#include <string>
#include <vector>

// The render tool's program (RenderMain.cpp), for the platform's entry: the arguments after the
// program's name, in UTF-8; the process's exit status.
int renderMain(const std::vector<std::string>& arguments);
