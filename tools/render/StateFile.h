#pragma once

#include <string>
#include <vector>

namespace trv::render {

// A saved effect state as a file of its raw bytes. False with a one-line `error` on failure.
bool readStateFile(const std::string& path, std::vector<char>& bytes, std::string& error);
// Replaces an existing file only once the new one is complete.
bool writeStateFile(const std::string& path, const std::vector<char>& bytes, std::string& error);

} // namespace trv::render
