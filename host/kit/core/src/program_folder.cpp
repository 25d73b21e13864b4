#include "appdetail/hostkit/program_folder.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/system_error.h"
#include "appdetail/hostkit/text.h"
#else
#include <filesystem>
#include <system_error>
#endif

namespace appdetail::hostkit {

#if defined(_WIN32)
ProgramFolder FindProgramFolder() {
    // The buffer grows until the whole name fits: a name that fills it may
    // have been cut short. Windows names are at most 32,767 units long.
    constexpr DWORD kLongestName = 32768;
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {{}, "cannot find the program's own file: " + WindowsErrorText(GetLastError())};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        if (name.size() >= kLongestName) return {{}, "the program's own file name is longer than Windows allows"};
        name.resize(name.size() * 2);
    }
    const size_t separator = name.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator == 0)
        return {{}, "the program's own file name has no folder: '" + ToUtf8(name) + "'"};
    name.resize(separator);
    return {ToUtf8(name), {}};
}
#else
ProgramFolder FindProgramFolder() {
    // Linux names the program's file in /proc; without /proc mounted no
    // other source is trustworthy, so the answer is that none is known.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {{}, "cannot find the program's own file: /proc/self/exe: " + error.message()};
    if (!self.is_absolute() || !self.has_parent_path())
        return {{}, "cannot find the program's own file: /proc/self/exe names '" + self.string() + "'"};
    return {self.parent_path().string(), {}};
}
#endif

}  // namespace appdetail::hostkit
