/*
 * Opens a results file, or takes standard input, and hands back a descriptor or the reason as
 * text. The kind of file is checked on the open descriptor, not on the path, so what was checked
 * is what will be read.
 */
#include "app/report_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/translation.hpp"

namespace zumplek {

std::variant<ReportInput, std::string> open_report_input(const std::filesystem::path& file) {
    struct stat status {};
    if (file == "-") {
        if (::fstat(STDIN_FILENO, &status) != 0) return std::string(std::strerror(errno));
        if (!S_ISFIFO(status.st_mode) && !S_ISREG(status.st_mode)) {
            return std::string(tr("standard input is neither a pipe nor a file"));
        }
        // Nothing was opened here, so the flag tells the caller not to close it.
        return ReportInput{STDIN_FILENO, true};
    }
    // O_NONBLOCK: a FIFO with no writer must not hold the program in open().
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        // A folder can be opened read-only, so it gets this far and is given the system's own
        // text.
        if (S_ISDIR(status.st_mode)) return std::string(std::strerror(EISDIR));
        return S_ISREG(status.st_mode) ? std::string(std::strerror(error))
                                       : std::string(tr("it is not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor blocks again by now, and closing it passes to the caller.
    return ReportInput{fd, false};
}

}  // namespace zumplek
