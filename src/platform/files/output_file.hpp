// Every file the program writes: to a temporary beside the target, renamed into place by
// commit(), so the target holds its old content or the whole new file, never a part. A target
// that is a symbolic link (a link planted in a shared folder must not redirect the file), a
// folder, a device, a FIFO or a socket is refused, before the first byte and again at the rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zumplek {

// An output file cannot be written; what() reads "cannot write <what> <file>: <cause>". It is a
// PlatformError, so a backend's file that fails ends the program with exit code 1.
class OutputFileError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Why `path` can never be replaced by a written file (it is a link, a folder, a device, a FIFO,
// a socket, a regular file the program may not write, or in a folder that takes no new file),
// or nothing when it can be, as far as can be told without writing: absent, or a writable
// regular file, in a folder the program may write. Follows no link.
std::optional<std::string> unwritable_reason(const std::string& path);

class OutputFile {
public:
    // Checks the target and makes the temporary file, with the mode the final file will have
    // (`mode` when given, else an existing target's permissions, else 0666 less the umask).
    // `what` names the file in messages ("the snapshot"). Throws OutputFileError.
    OutputFile(std::string path, std::string what, std::optional<unsigned> mode = std::nullopt);
    ~OutputFile();  // abandons the file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes (buffered). Throws OutputFileError, after abandoning the file, when a write
    // fails; every later call then throws too.
    void write(std::string_view bytes);
    // Overwrites bytes already written, from `offset` (the sizes in a header written first).
    void write_at(std::uint64_t offset, std::string_view bytes);
    // Writes out the buffer, syncs the file to the disk, closes it and renames it into place.
    // Throws OutputFileError (the file abandoned, the target untouched) when any step fails or
    // the target has become something that may not be replaced.
    void commit();
    // Removes the temporary file; the target stays as it was. Safe to call more than once.
    void abandon() noexcept;

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return written_ + buffer_.size(); }  // bytes written so far

private:
    [[noreturn]] void fail(const std::string& cause);
    void flush_buffer();

    std::string path_;
    std::string what_;
    std::string name_;       // the target's name in its folder
    std::string temporary_;  // the temporary file's name in the same folder
    int folder_ = -1;        // the target's folder, so that every step works in the same one
    int fd_ = -1;            // the temporary file, open while writing
    std::vector<char> buffer_;
    std::uint64_t written_ = 0;  // bytes handed to the file so far
    std::string failure_;        // the message of the first failure, thrown again after it
};

}  // namespace zumplek
