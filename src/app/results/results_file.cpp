#include "app/results/results_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/results/csv_reader.hpp"
#include "app/results/row_format.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view CRLF = "\r\n";
// A header longer than this is no header of ours.
constexpr std::size_t HEADER_READ = 512;

std::string cause(int error) {
    return std::strerror(error);
}

// Closes the descriptor when it goes (and so lets go of its lock); close() on the way out of
// a failure is not checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; returns errno of a failed close (a late write error), or 0.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string not_regular() {
    return tr("it is not a regular file");
}

std::string not_results() {
    return tr("it is not a results file of zumplek (its first line is not the results header)");
}

// Whether the open file, of `size` bytes, begins with a results header.
bool begins_with_header(int fd, off_t size) {
    char bytes[HEADER_READ];
    const ssize_t got = ::pread(fd, bytes, std::min<off_t>(size, HEADER_READ), 0);
    if (got <= 0) return false;
    std::string_view text(bytes, static_cast<std::size_t>(got));
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    bool header = false;
    CsvReader reader([&](const CsvRow& row) {
        header = row.line_end && is_results_header(row);
        return false;  // the first row is all that counts
    });
    reader.feed(text);
    return header;
}

// Opens an existing file or a new one for appending, never blocking and never opening
// anything but a regular file; on failure returns -1 with `why` set.
int open_for_append(const std::filesystem::path& file, int create, std::string& why) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        why = not_regular();
        return -1;
    }
    // Read access too, for the header and the last byte of an existing file; the mode applies
    // only to a file this call creates.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | create, 0600);
    if (fd < 0) {
        why = cause(errno);
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = S_ISREG(status.st_mode) ? cause(errno) : not_regular();
        ::close(fd);
        return -1;
    }
    return fd;
}

int lock(int fd, int how) {
    int result = 0;
    do {
        result = ::flock(fd, how);
    } while (result != 0 && errno == EINTR);
    return result;
}

// What must stand before the new row so that it begins on a line of its own.
std::optional<std::string> lead_in(int fd, off_t size) {
    if (size == 0) return std::string(RESULTS_HEADER);
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) != 1) return std::nullopt;
    if (last == '\n') return std::string();
    return std::string(last == '\r' ? "\n" : CRLF);
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A new file's name is kept in its folder only once the folder itself is synced.
void sync_folder(const std::filesystem::path& file) {
    const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> results_file_problem(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno != ENOENT) return cause(errno);
        const std::filesystem::path folder = folder_of(file);
        if (::stat(folder.c_str(), &status) != 0) {
            return tr_fill("its folder cannot be used: {cause}", {{"cause", cause(errno)}});
        }
        if (!S_ISDIR(status.st_mode)) return tr("its folder is not a folder");
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return tr_fill("it cannot be created in its folder: {cause}",
                           {{"cause", cause(errno)}});
        }
        return std::nullopt;
    }
    std::string why;
    FileDescriptor fd(open_for_append(file, 0, why));
    if (fd.get() < 0) return why;
    if (lock(fd.get(), LOCK_SH) != 0) return cause(errno);
    if (::fstat(fd.get(), &status) != 0) return cause(errno);
    if (status.st_size > 0 && !begins_with_header(fd.get(), status.st_size)) return not_results();
    return std::nullopt;
}

std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row) {
    std::string why;
    FileDescriptor fd(open_for_append(file, O_CREAT, why));
    if (fd.get() < 0) return why;
    if (lock(fd.get(), LOCK_EX) != 0) return cause(errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return cause(errno);
    if (status.st_size > 0 && !begins_with_header(fd.get(), status.st_size)) return not_results();
    const std::optional<std::string> before = lead_in(fd.get(), status.st_size);
    if (!before) return tr_fill("cannot read its last line: {cause}", {{"cause", cause(errno)}});
    const std::string data = *before + std::string(row);

    ssize_t written = -1;
    do {
        written = ::write(fd.get(), data.data(), data.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return cause(errno);
    if (static_cast<std::size_t>(written) != data.size()) {
        return tr("only part of the row was written (is the disk full?)");
    }
    if (::fsync(fd.get()) != 0) return cause(errno);
    if (const int error = fd.close()) return cause(error);
    if (status.st_size == 0) sync_folder(file);
    return std::nullopt;
}

ResultsFile::ResultsFile(std::filesystem::path file, std::ostream& errors, Clock now,
                         std::string class_label)
    : file_(std::move(file)),
      errors_(errors),
      class_label_(std::move(class_label)),
      now_(std::move(now)) {}

bool ResultsFile::record(const PassRecord& pass) {
    const std::string row =
        csv_row(local_date_time(now_()), recorded_name(pass), pass, class_label_);
    const auto failure = append_results_row(file_, row);
    if (!failure) return true;
    errors_ << "zumplek: "
            << tr_fill("cannot save the results in {file}: {cause}",
                       {{"file", terminal_safe(file_.string())}, {"cause", *failure}})
            << '\n'
            << std::flush;
    return false;
}

}  // namespace zumplek
