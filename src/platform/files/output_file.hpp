// Every file the program writes: to a temporary beside the target, put into place by commit(),
// so the target holds its old content or the whole new file, never a part. The temporary has no
// name while it is written (O_TMPFILE), so a process killed outright leaves nothing behind;
// where the file system cannot make one, it is a hidden file held under a lock, and a later
// write to the same path removes those that a dead process left. A target
// that is a symbolic link (a link planted in a shared folder must not redirect the file), a
// folder, a device, a FIFO or a socket is refused, before the first byte and again at the rename.
// On Windows the temporary is always a named one, held open without sharing while it is
// written (so no other process can remove it), and put into place by ReplaceFileW, which keeps
// the target's permissions, or by MoveFileExW where there was no target.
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

// How the temporary is made: without a name where the file system allows it (the program's
// way), or as a hidden named file (the way where it does not, chosen here by tests).
enum class Temporary { unnamed_where_possible, named };

class OutputFile {
public:
    // Checks the target, removes the stale temporaries of earlier writes to it, and makes the
    // temporary file, with the mode the final file will have (`mode` when given, else an
    // existing target's permissions, else 0666 less the umask). `what` names the file in
    // messages ("the snapshot"). Throws OutputFileError.
    OutputFile(std::string path, std::string what, std::optional<unsigned> mode = std::nullopt,
               Temporary temporary = Temporary::unnamed_where_possible);
    ~OutputFile();  // abandons the file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes (buffered). Throws OutputFileError, after abandoning the file, when a write
    // fails; every later call then throws too.
    void write(std::string_view bytes);
    // Overwrites bytes already written, from `offset` (the sizes in a header written first).
    void write_at(std::uint64_t offset, std::string_view bytes);
    // Writes out the buffer, syncs the file to the disk, gives an unnamed temporary its hidden
    // name, closes it and renames it into place.
    // Throws OutputFileError (the file abandoned, the target untouched) when any step fails or
    // the target has become something that may not be replaced.
    void commit();
    // Removes the temporary file; the target stays as it was. Safe to call more than once.
    void abandon() noexcept;

    const std::string& path() const { return path_; }
    bool unnamed() const { return unnamed_; }  // the temporary has no name yet
    std::uint64_t size() const { return written_ + buffer_.size(); }  // bytes written so far

private:
    [[noreturn]] void fail(const std::string& cause);
    void flush_buffer();
    void name_the_temporary();

    std::string path_;
    std::string what_;
    std::string name_;       // the target's name in its folder
    std::string stem_;       // the temporaries' names begin with it
    std::string temporary_;  // the temporary file's name in the same folder, once it has one
    bool unnamed_ = false;   // an O_TMPFILE file, named only by commit()
    int folder_ = -1;        // the target's folder, so that every step works in the same one
    std::intptr_t fd_ = -1;  // the temporary file, open while writing (on Windows its HANDLE)
    std::vector<char> buffer_;
    std::uint64_t written_ = 0;  // bytes handed to the file so far
    std::string failure_;        // the message of the first failure, thrown again after it
};

}  // namespace zumplek
