/*
 * Finds the module by the address of this function, reads its file name into a buffer that grows
 * as needed, cuts off the last component and converts the rest to UTF-8.
 */
#include "ModuleFolder.h"

#include <windows.h>

#include <vector>

namespace zel::platform {

std::string moduleFolder() {
    HMODULE module = nullptr;
    // The first flag makes the argument an address inside the module instead of a name; the second
    // leaves the reference count alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleFolder), &module))
        return {};
    // Long paths may exceed MAX_PATH: grow until the name fits.
    std::vector<wchar_t> name(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        // A cut-off name returns the full buffer size, so a smaller length means a complete one:
        // 300 characters fail at 260 and fit at 520.
        if (length < name.size())
            break;
        name.resize(name.size() * 2);
    }
    std::wstring path(name.data(), length);
    const auto slash = path.find_last_of(L"\\/");
    path = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    // The first call only measures. The explicit length keeps a terminator out of the count.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return utf8;
}

} // namespace zel::platform
