// PendingFile on Windows (FileReplacement.h), through the wide-character calls. The temporary file
// is hidden beside the target and moved over it with MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH) once FlushFileBuffers has brought it to the disk. A link's final target
// is what gets replaced. An existing target that is no disk file: a character device (NUL) is
// written directly; a pipe or a console gets a temporary file in %TEMP% copied into it at the end.
#include "FileReplacement.h"
#include "FinalPath.h"
#include "TemporaryFileSlots.h"
#include "WideText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace trv::render {

namespace {

TemporaryFileSlots<wchar_t, MAX_PATH * 4> slots;
const char* signalMessage = nullptr;

// Runs on a thread of its own. The files are open with FILE_SHARE_DELETE, so they are gone once
// the process has ended and closed them.
BOOL WINAPI removeOnControl(DWORD /*event*/) {
    slots.removeAll([](const wchar_t* path) { DeleteFileW(path); });
    if (signalMessage) {
        DWORD wrote = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), signalMessage,
                  static_cast<DWORD>(std::strlen(signalMessage)), &wrote, nullptr);
    }
    // Not handled: the default handler ends the process.
    return FALSE;
}

// The system's text for an error code, on one line.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : "";
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

std::string failure(const std::string& path, DWORD code) {
    return "cannot write " + path + ": " + systemMessage(code);
}

std::string identityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return {};
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

std::wstring folderOf(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    return path.substr(0, separator + 1 == 3 && path[1] == L':' ? separator + 1 : separator);
}

// Shared for writing: the editor's picture is written into it by name, by the plug-in, while
// the tool holds it.
HANDLE createTemporary(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// A hidden name in `folder` that no other file has, created empty for writing.
HANDLE createBeside(const std::wstring& folder, std::wstring& name) {
    static unsigned counter = 0;
    for (;;) {
        name = folder + L"\\.ztv_render-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        const HANDLE handle = createTemporary(name);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
}

HANDLE createInTemporaryFolder(std::wstring& name) {
    wchar_t folder[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0)
        return INVALID_HANDLE_VALUE;
    std::wstring base(folder);
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/'))
        base.pop_back();
    return createBeside(base, name);
}

// The C runtime descriptor the writers use, owning `handle`; -1 (and the handle closed) when
// none can be made.
int descriptorOf(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

} // namespace

std::unique_ptr<PendingFile> PendingFile::create(const std::string& path, std::string& error) {
    std::unique_ptr<PendingFile> file(new PendingFile());
    file->given = path;
    file->target = path;
    const std::wstring wide = wideText(path);
    if (wide.empty()) {
        error = "cannot write " + path + ": the name is not UTF-8";
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "cannot write " + path + ": it is a folder";
        return nullptr;
    }
    // An existing target: who it is, and where its links end.
    const HANDLE existing =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring target = wide;
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(existing);
        if (type == FILE_TYPE_DISK) {
            file->identity = identityOf(existing);
            if (std::wstring final = finalPathOf(existing); !final.empty())
                target = final;
        }
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) {
            DWORD consoleMode = 0;
            const HANDLE device =
                CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
            if (device == INVALID_HANDLE_VALUE) {
                error = failure(path, GetLastError());
                return nullptr;
            }
            if (type == FILE_TYPE_CHAR && !GetConsoleMode(device, &consoleMode)) {
                file->mode = Mode::direct;
                file->writing = path;
                file->fd = descriptorOf(device);
                if (file->fd < 0) {
                    error = "cannot write " + path;
                    return nullptr;
                }
                return file;
            }
            CloseHandle(device);
            file->mode = Mode::copy;
            std::wstring temporary;
            const HANDLE handle = createInTemporaryFolder(temporary);
            if (handle == INVALID_HANDLE_VALUE) {
                error = failure(path, GetLastError()) + " (no temporary file)";
                return nullptr;
            }
            file->writing = utf8Text(temporary);
            file->fd = descriptorOf(handle);
            file->slot = slots.claim(temporary);
            return file;
        }
    } else if (const DWORD code = GetLastError();
               code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
        error = failure(path, code);
        return nullptr;
    }
    file->target = utf8Text(target);
    if (file->identity.empty()) {
        std::error_code ignored;
        file->identity =
            std::filesystem::weakly_canonical(std::filesystem::path(target), ignored).u8string();
    }
    std::wstring temporary;
    const HANDLE handle = createBeside(folderOf(target), temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        error = failure(path, GetLastError());
        return nullptr;
    }
    file->writing = utf8Text(temporary);
    file->fd = descriptorOf(handle);
    file->slot = slots.claim(temporary);
    if (file->fd < 0) {
        DeleteFileW(temporary.c_str());
        error = "cannot write " + path;
        return nullptr;
    }
    return file;
}

bool PendingFile::isStandardOutput() const {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return output != nullptr && output != INVALID_HANDLE_VALUE &&
           GetFileType(output) == FILE_TYPE_DISK && identity == identityOf(output);
}

bool PendingFile::sync(std::string& error) const {
    if (mode == Mode::direct)
        return true;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return true;
    error = failure(given, GetLastError());
    return false;
}

bool PendingFile::copyIntoTarget(std::string& error) const {
    const HANDLE from =
        CreateFileW(wideText(writing).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // Waits for a reader, as writing to a pipe does.
    const HANDLE to =
        from == INVALID_HANDLE_VALUE
            ? INVALID_HANDLE_VALUE
            : CreateFileW(wideText(given).c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    bool copied = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE;
    std::vector<char> buffer(1 << 16);
    while (copied) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            copied = false;
            break;
        }
        if (got == 0)
            break;
        for (DWORD done = 0; copied && done < got;) {
            DWORD wrote = 0;
            copied = WriteFile(to, buffer.data() + done, got - done, &wrote, nullptr) && wrote > 0;
            done += wrote;
        }
    }
    if (!copied)
        error = failure(given, GetLastError());
    if (to != INVALID_HANDLE_VALUE)
        CloseHandle(to);
    if (from != INVALID_HANDLE_VALUE)
        CloseHandle(from);
    return copied;
}

void PendingFile::closeDescriptor() {
    _close(fd);
    fd = -1;
}

bool PendingFile::moveIntoPlace(std::string& error) const {
    if (MoveFileExW(wideText(writing).c_str(), wideText(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = "cannot replace " + given + ": " + systemMessage(GetLastError());
    return false;
}

void PendingFile::removeTemporary() const {
    DeleteFileW(wideText(writing).c_str());
}

void PendingFile::releaseSlot() {
    slots.release(slot);
    slot = -1;
}

void removePendingFilesOnSignals(const char* message) {
    signalMessage = message;
    SetConsoleCtrlHandler(removeOnControl, TRUE);
}

} // namespace trv::render
