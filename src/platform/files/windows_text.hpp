// For the Windows twins only: UTF-8 to and from the UTF-16 of the wide API, and the cause a
// Windows error code gives, in the words the Linux build gives for the same failure.
#pragma once

#include <string>
#include <string_view>

namespace zumplek {

std::wstring wide_text(std::string_view utf8);
std::string utf8_of_wide(std::wstring_view wide);

// "Permission denied", "No such file or directory", ... for the errors that have a Linux
// counterpart; the system's own text for the others.
std::string windows_cause(unsigned long error);

}  // namespace zumplek
