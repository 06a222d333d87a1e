#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/sdl/sdl_trace.hpp"

namespace zumplek {

SdlTrace::SdlTrace(const std::optional<std::string>& path) {
    if (!path) return;
    // Read while the program runs, so written in place, not renamed into it; but never
    // through a link, into a FIFO (whose open would wait for a reader) or into a device.
    const auto fail = [&](const std::string& cause) {
        throw PlatformError("cannot write the trace " + *path + ": " + cause);
    };
    const int fd = ::open(
        path->c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) fail(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        fail(S_ISREG(status.st_mode) ? std::strerror(error) : "it is not a regular file");
    }
    file_.reset(::fdopen(fd, "w"));
    if (!file_) {
        const int error = errno;
        ::close(fd);
        fail(std::strerror(error));
    }
}

}  // namespace zumplek
