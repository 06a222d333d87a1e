// Every file the program reads (the settings, a script, a results file) is opened here: never
// blocking on a FIFO, and taken only when it is a regular file or the pipe that standard input
// is; a device, a folder, a FIFO or a socket is refused before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zumplek {

// The most a file may hold, by its use.
inline constexpr std::size_t SETTINGS_SIZE_LIMIT = std::size_t{1} << 20;  // a few lines
inline constexpr std::size_t SCRIPT_SIZE_LIMIT = std::size_t{4} << 20;    // ~4,000 passes

// An input file that cannot be read. what() is the cause alone ("Permission denied", "it is
// a FIFO ..."); the caller names the file and what it is for.
class InputFileError : public std::runtime_error {
public:
    enum class Kind {
        missing,     // no such file: nothing at the path, or a part of it is not a folder
        refused,     // not a regular file, nor the pipe of standard input
        unreadable,  // there, but it (or its folder) cannot be opened or read
        too_large,   // more than the limit its use allows
    };
    InputFileError(Kind kind, const std::string& cause) : std::runtime_error(cause), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Which file on which file system: two paths name the same file when these agree.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file at `path` (links followed), or nothing when there is none or it cannot be told.
std::optional<FileIdentity> identity_of(const std::string& path);

// The file or pipe that standard input is, or nothing when it cannot be told.
std::optional<FileIdentity> standard_input_identity();

// The name that opens standard input as an InputFile, on every system.
inline constexpr const char* STANDARD_INPUT_PATH = "/dev/stdin";

// "1 MiB", "4 MiB", "512 bytes": a size limit as messages give it.
std::string size_text(std::size_t bytes);

class InputFile {
public:
    // Opens the file; throws InputFileError.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads what comes next into `buffer`, at most `size` bytes; 0 at the end. Throws
    // InputFileError (unreadable).
    std::size_t read_some(char* buffer, std::size_t size);
    // Reads the rest of the file; throws InputFileError (too_large) as soon as it holds more
    // than `limit` bytes, so no more than that is ever held.
    std::string read_all(std::size_t limit);

    FileIdentity identity() const { return identity_; }
    // The file or the pipe that standard input is (whose content this read, then, takes).
    bool is_standard_input() const { return standard_input_; }

private:
    std::intptr_t handle_ = -1;  // the descriptor; on Windows the HANDLE
    FileIdentity identity_;
    bool standard_input_ = false;
};

}  // namespace zumplek
