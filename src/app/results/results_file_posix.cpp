#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "app/results/results_file.hpp"
#include "app/results/results_file_rules.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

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

// Whether the open file, of `size` bytes, begins with a results header.
bool begins_with_header(int fd, off_t size) {
    char bytes[HEADER_READ];
    const ssize_t got = ::pread(fd, bytes, std::min<off_t>(size, HEADER_READ), 0);
    if (got <= 0) return false;
    return starts_with_results_header(std::string_view(bytes, static_cast<std::size_t>(got)),
                                      got == size);
}

// Why a file (of `status`) that other accounts could change is no place for the results, or
// nothing. A file shared on purpose is writable by its group, never by every account.
std::optional<std::string> open_to_all(const struct stat& status) {
    if ((status.st_mode & S_IWOTH) == 0) return std::nullopt;
    return tr("every account can write it; share it through a group instead (chmod o-w)");
}

// The same for the file's folder: where every account may rename files, any of them could put
// another file in the results file's place. A sticky folder (such as /tmp) lets only a file's
// owner rename or remove it, so it is safe.
std::optional<std::string> folder_open_to_all(const struct stat& status) {
    if ((status.st_mode & S_IWOTH) == 0 || (status.st_mode & S_ISVTX) != 0) return std::nullopt;
    return tr(
        "every account can write its folder, so any of them could replace the file; "
        "share the folder through a group instead (chmod o-w)");
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Where `file` leads when it is a symbolic link, or a chain of them, to a name that does not
// exist; `file` itself otherwise.
std::filesystem::path link_end(std::filesystem::path file) {
    constexpr int MOST_LINKS = 40;  // as the kernel follows
    for (int i = 0; i < MOST_LINKS; ++i) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file;
        char target[4096];
        const ssize_t length = ::readlink(file.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return file;
        const std::filesystem::path to(std::string(target, static_cast<std::size_t>(length)));
        file = to.is_absolute() ? to : folder_of(file) / to;
    }
    return file;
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
    if (size == 0) return lead_in_after(std::nullopt);
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) != 1) return std::nullopt;
    return lead_in_after(last);
}

// A new file's name is kept in its folder only once the folder itself is synced.
void sync_folder(const std::filesystem::path& file) {
    const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode of a new results file: its owner's alone, or also its group's in a set-group-ID
// folder, which is how a folder is shared on purpose by a group of accounts.
mode_t new_file_mode(const std::filesystem::path& file) {
    struct stat folder {};
    if (::stat(folder_of(file).c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0) {
        return 0660;
    }
    return 0600;
}

// Opens an existing file (or, with `create`, a new one) for appending, never blocking and
// never opening anything but a regular file; on failure returns -1 with `why` set.
int open_for_append(const std::filesystem::path& file, bool create, std::string& why) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        why = not_regular_message();
        return -1;
    }
    // Read access too, for the header and the last byte of an existing file.
    constexpr int FLAGS = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (create) {
        // Made where a link to nothing leads, as a teacher's link into a share asks.
        const std::filesystem::path target = link_end(file);
        const mode_t mode = new_file_mode(target);
        fd = ::open(target.c_str(), FLAGS | O_CREAT | O_EXCL, mode);
        // The mode exactly, whatever the umask: a shared file must stay writable by its group.
        if (fd >= 0 && ::fchmod(fd, mode) != 0) {
            why = cause(errno);
            ::close(fd);
            return -1;
        }
    }
    if (fd < 0 && (!create || errno == EEXIST)) fd = ::open(file.c_str(), FLAGS);
    if (fd < 0) {
        why = cause(errno);
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = S_ISREG(status.st_mode) ? cause(errno) : not_regular_message();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `file` still names the open file: another file renamed over it while the lock was
// awaited would take the rows into a file that no name reaches.
bool still_named(int fd, const std::filesystem::path& file) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(fd, &open_file) == 0 && ::stat(file.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

std::optional<std::string> results_file_problem(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno != ENOENT) return cause(errno);
        // A link to nothing is followed to the name it gives: the file is made there.
        const std::filesystem::path folder = folder_of(link_end(file));
        if (::stat(folder.c_str(), &status) != 0) {
            return tr_fill("its folder cannot be used: {cause}", {{"cause", cause(errno)}});
        }
        if (!S_ISDIR(status.st_mode)) return tr("its folder is not a folder");
        if (auto why = folder_open_to_all(status)) return why;
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return tr_fill("it cannot be created in its folder: {cause}",
                           {{"cause", cause(errno)}});
        }
        return std::nullopt;
    }
    std::string why;
    FileDescriptor fd(open_for_append(file, false, why));
    if (fd.get() < 0) return why;
    if (lock(fd.get(), LOCK_SH) != 0) return cause(errno);
    if (::fstat(fd.get(), &status) != 0) return cause(errno);
    if (auto open = open_to_all(status)) return open;
    struct stat folder {};
    if (::stat(folder_of(link_end(file)).c_str(), &folder) == 0) {
        if (auto open = folder_open_to_all(folder)) return open;
    }
    if (status.st_size > 0 && !begins_with_header(fd.get(), status.st_size))
        return not_results_message();
    return std::nullopt;
}

std::optional<std::string> results_file_warning(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) return std::nullopt;
    return tr("every account can read it, and with it the pupils' names (chmod o-r stops that)");
}

namespace {

// The row written to the open, locked file of `status`; what went wrong otherwise. A failed
// write is undone, so no part of a row is ever left behind to spoil the next.
std::optional<std::string> write_row(int fd, const struct stat& status, std::string_view row) {
    if (auto open = open_to_all(status)) return open;
    if (status.st_size > 0 && !begins_with_header(fd, status.st_size)) return not_results_message();
    const std::optional<std::string> before = lead_in(fd, status.st_size);
    if (!before) return tr_fill("cannot read its last line: {cause}", {{"cause", cause(errno)}});
    const std::string data = *before + std::string(row);

    const auto undo = [&](std::string why) {
        if (::ftruncate(fd, status.st_size) == 0) ::fsync(fd);
        return why;
    };
    ssize_t written = -1;
    do {
        written = ::write(fd, data.data(), data.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return undo(cause(errno));
    if (static_cast<std::size_t>(written) != data.size()) {
        return undo(tr("only part of the row was written (is the disk full?)"));
    }
    if (::fsync(fd) != 0) return undo(cause(errno));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row) {
    // Another file renamed over this one while the lock was awaited: the row goes to the file
    // the name now gives, tried a few times before it is told as lost.
    constexpr int ATTEMPTS = 8;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string why;
        FileDescriptor fd(open_for_append(file, true, why));
        if (fd.get() < 0) return why;
        if (lock(fd.get(), LOCK_EX) != 0) return cause(errno);
        if (!still_named(fd.get(), file)) continue;
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) return cause(errno);
        struct stat folder {};
        if (::stat(folder_of(link_end(file)).c_str(), &folder) == 0) {
            if (auto open = folder_open_to_all(folder)) return open;
        }
        if (auto failure = write_row(fd.get(), status, row)) return failure;
        if (const int error = fd.close()) return cause(error);
        if (status.st_size == 0) sync_folder(link_end(file));
        return std::nullopt;
    }
    return tr("another file kept taking its place while the row waited for its lock");
}

}  // namespace zumplek
