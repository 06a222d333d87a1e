/*
 * Starts the viewer as a child process with the page as its argument, waits for it to end, and
 * turns the outcome into a message or nothing.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/report/show_page.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

extern char** environ;

namespace zumplek {

std::optional<std::string> show_page(const char* viewer, const std::string& page) {
    std::vector<char*> arguments = {const_cast<char*>(viewer), const_cast<char*>(page.c_str()),
                                    nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, viewer, nullptr, nullptr, arguments.data(), environ);
    // posix_spawnp() returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        return tr_fill("cannot start {program}: {cause}",
                       {{"program", viewer}, {"cause", std::strerror(spawned)}});
    }
    int status = 0;
    // A signal can interrupt the wait; it is then taken up again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A viewer ended by a signal counts as failed, like a non-zero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return tr_fill("{program} could not open {file}",
                       {{"program", viewer}, {"file", terminal_safe(page)}});
    }
    return std::nullopt;
}

}  // namespace zumplek
