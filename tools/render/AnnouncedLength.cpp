#include "AnnouncedLength.h"

#include "FileSystem.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace trv::render {

namespace {

struct FileView {
    std::FILE* stream = nullptr;
    sf_count_t length = 0; // what the file claims to be
    sf_count_t real = 0;
};

FileView& viewOf(void* user) {
    return *static_cast<FileView*>(user);
}

// The frames libsndfile reads from the header when the file looks `extra` bytes longer than it is:
// then nothing is shortened to the file's end. -1 when it cannot be opened so.
sf_count_t framesWithExtraLength(const std::string& path, sf_count_t extra) {
    FileView view;
    view.stream = openStream(path, "rb");
    if (!view.stream)
        return -1;
    fseeko(view.stream, 0, SEEK_END);
    view.real = ftello(view.stream);
    view.length = view.real + extra;
    fseeko(view.stream, 0, SEEK_SET);
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t {
        return viewOf(user).length;
    };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        FileView& v = viewOf(user);
        if (whence == SEEK_END) {
            offset += v.length;
            whence = SEEK_SET;
        }
        return fseeko(v.stream, offset, whence) == 0 ? ftello(v.stream) : -1;
    };
    io.read = [](void* data, sf_count_t bytes, void* user) -> sf_count_t {
        return static_cast<sf_count_t>(
            std::fread(data, 1, static_cast<std::size_t>(bytes), viewOf(user).stream));
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t {
        return 0;
    };
    io.tell = [](void* user) -> sf_count_t {
        return ftello(viewOf(user).stream);
    };
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &view);
    const sf_count_t frames = file ? info.frames : -1;
    if (file)
        sf_close(file);
    std::fclose(view.stream);
    return frames;
}

// Formats whose sample data size is a header field that libsndfile shortens to the file.
bool sizeIsInHeader(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_MAT4:
        return true;
    default:
        return false;
    }
}

// The announced frames: the same whatever the file's length seems to be.
std::int64_t framesInHeader(const std::string& path, const SF_INFO& info) {
    if (!sizeIsInHeader(info.format))
        return 0;
    const sf_count_t once = framesWithExtraLength(path, sf_count_t{1} << 30);
    const sf_count_t twice = framesWithExtraLength(path, sf_count_t{1} << 31);
    return once == twice && once > 0 && once < SF_COUNT_MAX ? once : 0;
}

std::vector<unsigned char> bytesOf(const std::string& path, long from, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::FILE* stream = openStream(path, "rb");
    if (!stream)
        return {};
    if (from < 0) {
        std::fseek(stream, 0, SEEK_END);
        from = std::max(0L, std::ftell(stream) + from);
    }
    std::fseek(stream, from, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, count, stream));
    std::fclose(stream);
    return bytes;
}

std::uint64_t numberAt(const std::vector<unsigned char>& bytes, std::size_t at, int size,
                       bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int index = bigEndian ? i : size - 1 - i;
        value = value << 8 | bytes[at + static_cast<std::size_t>(index)];
    }
    return value;
}

// An uncompressed AIFF's COMM chunk counts its frames apart from the size of its sample data.
std::int64_t aiffCommonFrames(const std::string& path) {
    const std::vector<unsigned char> head = bytesOf(path, 0, 1 << 16);
    for (std::size_t at = 12; at + 14 <= head.size();) {
        const std::uint64_t size = numberAt(head, at + 4, 4, true);
        if (std::memcmp(head.data() + at, "COMM", 4) == 0)
            return static_cast<std::int64_t>(numberAt(head, at + 10, 4, true));
        at += 8 + size + (size & 1);
    }
    return 0;
}

// A Wave64 file's data chunk size; libsndfile reads the length from the file's instead.
std::string wave64Cut(const std::string& path) {
    const std::vector<unsigned char> head = bytesOf(path, 0, 1 << 16);
    std::FILE* stream = openStream(path, "rb");
    if (!stream)
        return {};
    std::fseek(stream, 0, SEEK_END);
    const auto length = static_cast<std::uint64_t>(std::ftell(stream));
    std::fclose(stream);
    for (std::size_t at = 40; at + 24 <= head.size();) {
        const std::uint64_t size = numberAt(head, at + 16, 8, false);
        if (size < 24)
            break;
        if (std::memcmp(head.data() + at, "data", 4) == 0) {
            if (at + size <= length)
                return {};
            return "its header announces " + std::to_string(size - 24) +
                   " bytes of sample data, the file holds " + std::to_string(length - at - 24);
        }
        at += (size + 7) / 8 * 8;
    }
    return {};
}

// An Ogg stream ends with a page marked last; a file cut anywhere lacks it.
bool oggStreamIsWhole(const std::string& path) {
    // A page is at most 27 + 255 + 255 * 255 bytes.
    constexpr std::size_t kMaxPage = 27 + 255 + 255 * 255;
    const std::vector<unsigned char> tail = bytesOf(path, -static_cast<long>(kMaxPage), kMaxPage);
    for (std::size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        if (std::memcmp(tail.data() + at, "OggS", 4) != 0 || at + 27 > tail.size())
            continue;
        const std::size_t segments = tail[at + 26];
        if (at + 27 + segments > tail.size())
            return false;
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += tail[at + 27 + i];
        return at + size == tail.size() && (tail[at + 5] & 0x04) != 0;
    }
    return false;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t:(") - first + 1);
}

// The whole number at `at` in `text`, or -1.
long long numberAt(const std::string& text, std::size_t at) {
    long long value = -1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
    return value;
}

// libsndfile notes in its log what it found in a header and what it made of it: a sample data
// size larger than the file ("data : 192000 (should be 115182)", "Data length 48000 should be
// 28787"), a frame count ("Frames : 48000") or that it saw a VOC file end early.
std::string cutInLog(sf_private_tag* file, std::int64_t frames) {
    std::vector<char> log(1 << 14);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    std::istringstream lines(log.data());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Seems to be a truncated file") != std::string::npos)
            return "its sample data stops early";
        const std::string text = trimmed(line);
        const auto colon = text.find(':');
        if (colon != std::string::npos && trimmed(text.substr(0, colon)) == "Frames") {
            const auto digits = text.find_first_not_of(' ', colon + 1);
            const long long announced = digits == std::string::npos ? -1 : numberAt(text, digits);
            if (announced > frames) {
                return "its header announces " + std::to_string(announced) +
                       " frames, the file holds " + std::to_string(frames);
            }
        }
        const auto should = text.find("should be ");
        if (should == std::string::npos)
            continue;
        const long long held = numberAt(text, should + 10);
        std::size_t start = text.find_last_not_of(" (", should - 1);
        if (start == std::string::npos || held < 0)
            continue;
        const std::size_t end = start + 1;
        while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
            --start;
        const long long announced = numberAt(text, start);
        // The container's size counts other chunks too.
        const std::string name = trimmed(text.substr(0, start));
        if (announced < 0 || end == start || name == "RIFF" || name == "riff" || name == "FORM" ||
            name == "RF64")
            continue;
        if (announced > held) {
            return "its header announces " + std::to_string(announced) +
                   " bytes of sample data, the file holds " + std::to_string(held);
        }
    }
    return {};
}

// A NIST SPHERE header is text; its sample_count is all it says about the length.
std::int64_t nistSampleCount(const std::string& path) {
    const std::vector<unsigned char> head = bytesOf(path, 0, 1024);
    const std::string text(head.begin(), head.end());
    static const std::string field = "sample_count -i ";
    const auto at = text.find(field);
    return at == std::string::npos ? 0 : std::max(0LL, numberAt(text, at + field.size()));
}

} // namespace

std::string cutBeforeOpening(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const std::vector<unsigned char> magic = bytesOf(path, 0, 4);
    if (magic.size() < 4 || std::memcmp(magic.data(), "OggS", 4) != 0 || oggStreamIsWhole(path))
        return {};
    return path + " is cut short: its Ogg stream stops before its last page";
}

AnnouncedLength announcedLength(const std::string& path, sf_private_tag* file,
                                const SF_INFO& info) {
    AnnouncedLength length;
    // A pipe is read once, by libsndfile; its end shows only while reading.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return length;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    length.frames = framesInHeader(path, info);
    const bool uncompressed = (info.format & SF_FORMAT_SUBMASK) <= SF_FORMAT_DOUBLE;
    if (major == SF_FORMAT_AIFF && uncompressed)
        length.frames = std::max(length.frames, aiffCommonFrames(path));
    if (major == SF_FORMAT_NIST)
        length.frames = nistSampleCount(path);
    std::string cut;
    if (length.frames > info.frames) {
        cut = "its header announces " + std::to_string(length.frames) + " frames, the file holds " +
              std::to_string(info.frames);
    } else if (major == SF_FORMAT_OGG && !oggStreamIsWhole(path)) {
        cut = "its Ogg stream stops before its last page";
    } else if (major == SF_FORMAT_W64) {
        cut = wave64Cut(path);
    } else {
        cut = cutInLog(file, info.frames);
    }
    if (!cut.empty())
        length.cut = path + " is cut short: " + cut;
    return length;
}

} // namespace trv::render
