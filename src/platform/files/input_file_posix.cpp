#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files/input_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr int STANDARD_INPUT = 0;

using Kind = InputFileError::Kind;

FileIdentity identity_from(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool is_standard_input_file(const struct stat& status) {
    struct stat input {};
    return fstat(STANDARD_INPUT, &input) == 0 && identity_from(input) == identity_from(status);
}

bool is_standard_input_pipe(const struct stat& status) {
    return S_ISFIFO(status.st_mode) && is_standard_input_file(status);
}

// Why a file of this kind is not read, or nothing when it may be.
std::optional<std::string> kind_refusal(const struct stat& status) {
    const mode_t mode = status.st_mode;
    if (S_ISREG(mode) || is_standard_input_pipe(status)) return std::nullopt;
    if (S_ISDIR(mode)) return tr("it is a folder, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return tr("it is a device, not a regular file");
    if (S_ISFIFO(mode)) return tr("it is a FIFO (a named pipe), not a regular file");
    if (S_ISSOCK(mode)) return tr("it is a socket, not a regular file");
    return tr("it is not a regular file");
}

[[noreturn]] void fail_open(const std::string& path, int error) {
    if (error == ENOENT) {
        // Something is there, but leads nowhere: a link whose target is missing.
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0) {
            throw InputFileError(Kind::unreadable,
                                 tr("it is a symbolic link to a file that does not exist"));
        }
    }
    const Kind kind = error == ENOENT || error == ENOTDIR ? Kind::missing : Kind::unreadable;
    throw InputFileError(kind, std::strerror(error));
}

}  // namespace

std::optional<FileIdentity> standard_input_identity() {
    return identity_of(STANDARD_INPUT_PATH);
}

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return identity_from(status);
}

InputFile::InputFile(const std::string& path) {
    // Looked at first, so that a device or a FIFO is not even opened.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) fail_open(path, errno);
    if (const auto refusal = kind_refusal(status)) throw InputFileError(Kind::refused, *refusal);
    // Never blocks, even if a FIFO took the file's place in the meantime.
    handle_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle_ < 0) fail_open(path, errno);
    if (fstat(handle_, &status) != 0) {
        const int error = errno;
        ::close(std::exchange(handle_, -1));
        throw InputFileError(Kind::unreadable, std::strerror(error));
    }
    if (const auto refusal = kind_refusal(status)) {
        ::close(std::exchange(handle_, -1));
        throw InputFileError(Kind::refused, *refusal);
    }
    identity_ = identity_from(status);
    standard_input_ = is_standard_input_file(status);
    // Standard input's pipe is read as standard input is: waiting for what comes.
    const int flags = fcntl(handle_, F_GETFL);
    if (flags >= 0) fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    if (handle_ >= 0) ::close(handle_);
}

std::size_t InputFile::read_some(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(handle_, buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw InputFileError(Kind::unreadable, std::strerror(errno));
    }
}

}  // namespace zumplek
