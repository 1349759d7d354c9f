#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;
struct SF_INFO;

namespace trv::render {

// What an audio file's header announces about its length, against what the file holds.
// libsndfile quietly shortens a file's length to the samples that are there; a file cut short
// (a copy that stopped, a full disk) would then read as a shorter recording.
struct AnnouncedLength {
    std::int64_t frames = 0; // the frames the header announces; 0: it announces none
    std::string cut;         // how the file is cut short, naming `path`; empty: not seen cut
};

// Asks the header of the file at `path`, open in `file` with `info`, the way each format announces
// its length: the sizes of its sample data (every format libsndfile shortens, read back as the
// whole file were there), an AIFF's frame count, a Wave64 data chunk, an Ogg stream's last page.
// Only a regular file is asked: a pipe is read once, by libsndfile.
AnnouncedLength announcedLength(const std::string& path, sf_private_tag* file, const SF_INFO& info);

// For a file that cannot be opened when cut, asked before libsndfile opens it: an Ogg stream
// without its last page (libsndfile calls some of those malformed and leaks memory on them). Empty
// when it is not seen cut, or no regular file.
std::string cutBeforeOpening(const std::string& path);

} // namespace trv::render
