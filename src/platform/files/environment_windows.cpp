#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/files/environment.hpp"
#include "platform/files/windows_text.hpp"

namespace zumplek {

const char* environment_variable(const char* name) {
    const std::wstring wide_name = wide_text(name);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return nullptr;
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(size);
    // Kept per name, so that the pointer outlives this call as getenv's does.
    static std::mutex guard;
    static std::map<std::string, std::string> values;
    const std::lock_guard lock(guard);
    return (values[name] = utf8_of_wide(value)).c_str();
}

}  // namespace zumplek
