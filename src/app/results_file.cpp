/*
 * Appends one pass to the results file as a CSV row and reports success only after the row has
 * been synced. ResultsFile::record() takes the time and formats the row; append_results_row()
 * opens the file, puts the text from lead_in() before the row and writes both together. It then
 * syncs and closes the file, and syncs the folder too if the file was empty. Failures come back as
 * text, where nothing means success, and record() prints them and returns false.
 */
#include "app/results_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::string_view CRLF = "\r\n";

// Copied into a string because a later strerror() call may overwrite its buffer.
std::string cause(int error) {
    return std::strerror(error);
}

// Closes the descriptor when it goes; close() on the way out of a failure is not checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two copies would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; returns errno of a failed close (a late write error), or 0.
    int close() {
        const int result = ::close(fd_);
        // Cleared even when close() failed, so the destructor cannot close a number that may since
        // belong to another open file.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// What must stand before the new row so that it begins on a line of its own.
std::optional<std::string> lead_in(int fd, off_t size) {
    // An existing file of no bytes gets the header just as a new one does.
    if (size == 0) return std::string(RESULTS_HEADER);
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) != 1) return std::nullopt;
    if (last == '\n') return std::string();
    // A final CR is half of a line end that was cut off, so only the LF is missing. After any
    // other byte the unfinished row gets a whole CRLF and stays a line of its own.
    return std::string(last == '\r' ? "\n" : CRLF);
}

// A new file's name is kept in its folder only once the folder itself is synced.
void sync_folder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Nothing is reported: the row itself is already synced by the time this runs.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool needs_formula_guard(std::string_view cell) {
    while (!cell.empty() && cell.front() == FORMULA_GUARD) cell.remove_prefix(1);
    if (cell.empty()) return false;
    const char first = cell.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
           first == '\r';
}

std::string csv_cell(std::string_view cell) {
    const bool guarded = needs_formula_guard(cell);
    const std::string content = guarded ? FORMULA_GUARD + std::string(cell) : std::string(cell);
    // A line feed is kept inside the quotes here, so such a cell spreads its row over more than
    // one line.
    if (!guarded && content.find_first_of(",\"\r\n") == std::string::npos) return content;
    std::string quoted = "\"";
    for (const char c : content) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_row(std::string_view date_time, const PassRecord& pass) {
    std::string wrong;
    for (const Text& symbol : pass.wrong_symbols) {
        if (!wrong.empty()) wrong += ' ';
        wrong += symbol.to_utf8();
    }
    // The order has to agree with RESULTS_HEADER, which lead_in() writes at the top of an empty
    // file.
    const std::string cells[] = {
        std::string(date_time),
        pass.student_name,
        std::to_string(pass.error_count),
        pass.time_shown.to_utf8(),
        std::to_string(pass.mark),
        std::to_string(pass.answered_count),
        std::string(pass.time_up == TimeUp::yes ? TIME_UP_YES : TIME_UP_NO),
        wrong,
    };
    std::string row;
    for (const std::string& cell : cells) {
        if (!row.empty()) row += ',';
        row += csv_cell(cell);
    }
    return row + std::string(CRLF);
}

std::string local_date_time(std::time_t moment) {
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return "0000-00-00T00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row) {
    // Read access too, for the last byte of an existing file; the mode applies only to a file
    // this call creates.
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) return cause(errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return cause(errno);
    const std::optional<std::string> before = lead_in(fd.get(), status.st_size);
    if (!before) return tr_fill("cannot read its last line: {cause}", {{"cause", cause(errno)}});
    // Joined so that one write() carries both; with O_APPEND they go to the end of the file
    // together.
    const std::string data = *before + std::string(row);

    ssize_t written = -1;
    do {
        written = ::write(fd.get(), data.data(), data.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return cause(errno);
    // The rest is not sent after a short write. The part already written stays in the file, and
    // lead_in() ends that line at the next append.
    if (static_cast<std::size_t>(written) != data.size()) {
        return tr_fill(
            "only {written} of {total} bytes were written (is the disk full?)",
            {{"written", std::to_string(written)}, {"total", std::to_string(data.size())}});
    }
    // Must come before the close, while there is still a descriptor to sync.
    if (::fsync(fd.get()) != 0) return cause(errno);
    if (const int error = fd.close()) return cause(error);
    // The size is the one from before the write, so 0 means that this call wrote the header.
    if (status.st_size == 0) sync_folder(file);
    return std::nullopt;
}

// A stream cannot be copied, so errors_ refers to the caller's and that one must outlive this
// object.
ResultsFile::ResultsFile(std::filesystem::path file, std::ostream& errors, Clock now)
    : file_(std::move(file)), errors_(errors), now_(std::move(now)) {}

bool ResultsFile::record(const PassRecord& pass) {
    // The clock is read at each call, so the row bears the moment of saving.
    const auto failure = append_results_row(file_, csv_row(local_date_time(now_()), pass));
    if (!failure) return true;
    errors_ << "zumplek: "
            << tr_fill("cannot save the results in {file}: {cause}",
                       {{"file", file_.string()}, {"cause", *failure}})
            << '\n'
            << std::flush;
    return false;
}

}  // namespace zumplek
