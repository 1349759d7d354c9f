#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trv::render {

class PendingFile;

// State and preset files are a few hundred bytes; anything beyond this is no such file, and a
// device or a huge file is refused without reading it all.
constexpr std::size_t kMaxStateFileBytes = 1 << 20;

// A saved effect state as a file of its raw bytes. False with a one-line `error` for a file that
// cannot be read, a folder, or one larger than kMaxStateFileBytes.
bool readStateFile(const std::string& path, std::vector<char>& bytes, std::string& error);
// Writes `bytes` into `file` and syncs them to the disk; the caller commits it.
bool writeStateFile(PendingFile& file, const std::vector<char>& bytes, std::string& error);
// Replaces an existing file only once the new one is complete.
bool writeStateFile(const std::string& path, const std::vector<char>& bytes, std::string& error);

} // namespace trv::render
