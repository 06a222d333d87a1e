#include <cstdio>

#include "platform/files/utf8_path.hpp"
#include "platform/platform.hpp"
#include "platform/sdl/sdl_trace.hpp"

namespace zumplek {

// The benchmarks' trace, written in place as on Linux (a reader follows it while the program
// runs); Windows has no FIFOs or links to refuse here that a plain open would follow.
SdlTrace::SdlTrace(const std::optional<std::string>& path) {
    if (!path) return;
    file_.reset(::_wfopen(utf8_path(*path).c_str(), L"wb"));
    if (!file_) throw PlatformError("cannot write the trace " + *path + ": cannot be opened");
}

}  // namespace zumplek
