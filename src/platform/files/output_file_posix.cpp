#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "platform/files/output_file.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t BUFFER_SIZE = 64 * 1024;
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask, as for any file a program makes
constexpr int TEMPORARY_NAME_TRIES = 100;
// Room for the dot and the suffix in a name of at most 255 bytes.
constexpr std::size_t LONGEST_NAME_PART = 200;
constexpr char SUFFIX_LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t SUFFIX_LENGTH = 8;
// A temporary that nobody holds locked and nobody has written for this long was left by a
// process that died. (The age covers the moment between its making and its locking.)
constexpr std::time_t STALE_AFTER_SECONDS = 60;

std::string cause_of(int error) {
    return std::strerror(error);
}

// The folder and the name of `path`; the name is empty when the path ends in a slash.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(1, '.'), path};
    // The root's own slash stays: "/x" lies in "/".
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// Why a file of this kind may not be replaced, or nothing for a regular file.
std::optional<std::string> kind_refusal(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISLNK(mode)) {
        return tr("it is a symbolic link, which is never written through (name the file itself)");
    }
    if (S_ISDIR(mode)) return tr("it is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return tr("it is a device, not a regular file");
    if (S_ISFIFO(mode)) return tr("it is a FIFO (a named pipe), not a regular file");
    if (S_ISSOCK(mode)) return tr("it is a socket, not a regular file");
    return tr("it is not a regular file");
}

// What stands at `name` in `folder` now: nothing (nullopt with `error` 0), its status, or a
// failure to tell (nullopt with `error` set).
std::optional<struct stat> status_at(int folder, const std::string& name, int& error) {
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        error = 0;
        return status;
    }
    error = errno == ENOENT ? 0 : errno;
    return std::nullopt;
}

// Why the target may not be replaced, or nothing; `existing` receives its status if it exists.
std::optional<std::string> target_refusal(int folder, const std::string& name,
                                          std::optional<struct stat>& existing) {
    if (name.empty() || name == "." || name == "..") return tr("it is a folder");
    int error = 0;
    existing = status_at(folder, name, error);
    if (error != 0) return cause_of(error);
    if (!existing) return std::nullopt;
    if (auto refusal = kind_refusal(existing->st_mode)) return refusal;
    // Renaming would replace even a file the program may not write; a plain write would not.
    if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return cause_of(errno);
    return std::nullopt;
}

int open_folder(const std::string& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string random_suffix() {
    unsigned char bytes[SUFFIX_LENGTH] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness the exclusive create still keeps it safe.
        const auto mix = static_cast<unsigned long long>(getpid()) * 2654435761ULL ^
                         static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bytes));
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    std::string suffix;
    for (const unsigned char b : bytes) suffix += SUFFIX_LETTERS[b % (sizeof SUFFIX_LETTERS - 1)];
    return suffix;
}

// Whether `name` is one of the temporaries that `stem` begins.
bool is_temporary_of(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + SUFFIX_LENGTH || !name.starts_with(stem)) return false;
    name.remove_prefix(stem.size());
    return name.find_first_not_of(SUFFIX_LETTERS) == std::string_view::npos;
}

// Removes the temporaries of `stem` in `folder` that a process killed while writing left there:
// regular files of this account's that no live writer holds locked (a writer's lock ends with
// its process, however it died) and that nobody has written for a while. Nothing here fails
// the write: a temporary that cannot be removed stays.
void remove_stale_temporaries(int folder, const std::string& stem) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_of(entry->d_name, stem)) continue;
        const int fd = ::openat(folder, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        struct stat again {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime >= STALE_AFTER_SECONDS && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            again.st_dev == status.st_dev && again.st_ino == status.st_ino) {
            ::unlinkat(folder, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The path by which an open file is linked into a folder: a file made with O_TMPFILE has no
// other, and linking it by its descriptor (AT_EMPTY_PATH) is allowed only to privileged
// processes.
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed temporary file in `folder`, or -1 where the file system cannot make one (or the
// descriptor cannot be linked, with no /proc), so that a named one is made instead.
int open_unnamed(int folder, mode_t mode) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat linkable {};
    if (::fstat(fd, &opened) != 0 || ::stat(descriptor_path(fd).c_str(), &linkable) != 0 ||
        linkable.st_ino != opened.st_ino || linkable.st_dev != opened.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool write_all_at(int fd, const char* data, std::size_t size, std::uint64_t offset, int& error) {
    while (size > 0) {
        const ssize_t count = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
        offset += static_cast<std::uint64_t>(count);
    }
    return true;
}

}  // namespace

std::optional<std::string> unwritable_reason(const std::string& path) {
    const auto [folder_name, name] = split_path(path);
    const int folder = open_folder(folder_name);
    if (folder < 0) return cause_of(errno);
    std::optional<struct stat> existing;
    std::optional<std::string> refusal = target_refusal(folder, name, existing);
    // The file is made as a temporary in its folder, which must therefore take new names.
    if (!refusal && faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        refusal = cause_of(errno);
    }
    ::close(folder);
    return refusal;
}

OutputFile::OutputFile(std::string path, std::string what, std::optional<unsigned> mode_wanted,
                       Temporary temporary)
    : path_(std::move(path)), what_(std::move(what)) {
    const auto [folder_name, name] = split_path(path_);
    name_ = name;
    folder_ = open_folder(folder_name);
    if (folder_ < 0) fail(cause_of(errno));
    std::optional<struct stat> existing;
    if (const auto refusal = target_refusal(folder_, name_, existing)) fail(*refusal);

    const mode_t mode = mode_wanted ? static_cast<mode_t>(*mode_wanted & 0777)
                        : existing  ? (existing->st_mode & 0777)
                                    : NEW_FILE_MODE;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string when
    // optimising (GCC bug 105651).
    std::string stem = ".";
    stem.append(name_, 0, LONGEST_NAME_PART).append(".");
    stem_ = std::move(stem);
    remove_stale_temporaries(folder_, stem_);
    if (temporary == Temporary::unnamed_where_possible) fd_ = open_unnamed(folder_, mode);
    unnamed_ = fd_ >= 0;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && fd_ < 0; ++attempt) {
        temporary_ = stem_ + random_suffix();
        fd_ = ::openat(folder_, temporary_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        fail(cause_of(error));
    }
    // Held while the file is open: a temporary nobody holds is a dead writer's. Where a file
    // system has no locks, nobody can take one, and no temporary there is taken for stale.
    static_cast<void>(::flock(fd_, LOCK_EX | LOCK_NB));
    // The umask may have taken bits that the file being replaced had.
    if ((existing || mode_wanted) && fchmod(fd_, mode) != 0) fail(cause_of(errno));
    buffer_.reserve(BUFFER_SIZE);
}

OutputFile::~OutputFile() {
    abandon();
}

void OutputFile::fail(const std::string& cause) {
    abandon();
    failure_ = tr_fill("cannot write {file}: {cause}",
                       {{"file", (what_.empty() ? "" : what_ + " ") + path_}, {"cause", cause}});
    throw OutputFileError(failure_);
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) throw OutputFileError(failure_.empty() ? path_ : failure_);
    while (!bytes.empty()) {
        const std::size_t room = BUFFER_SIZE - buffer_.size();
        const std::size_t part = std::min(room, bytes.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<long>(part));
        bytes.remove_prefix(part);
        if (buffer_.size() == BUFFER_SIZE) flush_buffer();
    }
}

void OutputFile::write_at(std::uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) throw OutputFileError(failure_.empty() ? path_ : failure_);
    flush_buffer();
    int error = 0;
    if (!write_all_at(fd_, bytes.data(), bytes.size(), offset, error)) fail(cause_of(error));
}

void OutputFile::flush_buffer() {
    int error = 0;
    if (!write_all(fd_, buffer_.data(), buffer_.size(), error)) fail(cause_of(error));
    written_ += buffer_.size();
    buffer_.clear();
}

void OutputFile::commit() {
    if (fd_ < 0) throw OutputFileError(failure_.empty() ? path_ : failure_);
    flush_buffer();
    // On the disk before the name: after a power cut the target is the old file or the new
    // one, never an empty one.
    if (fsync(fd_) != 0) fail(cause_of(errno));
    if (unnamed_) name_the_temporary();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) fail(cause_of(errno));
    // Checked again, in case the target was changed while the file was written.
    std::optional<struct stat> existing;
    if (const auto refusal = target_refusal(folder_, name_, existing)) fail(*refusal);
    int renamed = -1;
    if (!existing) {
        // Nothing there: the rename must not replace what may appear in the meantime.
        renamed = renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EEXIST) {
            if (const auto refusal = target_refusal(folder_, name_, existing)) fail(*refusal);
        } else if (renamed != 0 && errno != EINVAL && errno != ENOSYS) {
            fail(cause_of(errno));
        }
    }
    if (renamed != 0) renamed = renameat(folder_, temporary_.c_str(), folder_, name_.c_str());
    if (renamed != 0) fail(cause_of(errno));
    temporary_.clear();
    // The rename itself on the disk; a file system that cannot sync a folder says EINVAL.
    if (fsync(folder_) != 0 && errno != EINVAL) fail(cause_of(errno));
    ::close(std::exchange(folder_, -1));
}

// Links the unnamed temporary into the folder under a hidden name of its own, still open and
// locked, so that it is renamed into place as a named one would be.
void OutputFile::name_the_temporary() {
    const std::string linked = descriptor_path(fd_);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        const std::string name = stem_ + random_suffix();
        if (::linkat(AT_FDCWD, linked.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            unnamed_ = false;
            return;
        }
        if (errno != EEXIST) fail(cause_of(errno));
    }
    fail(cause_of(EEXIST));
}

void OutputFile::abandon() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (folder_ >= 0) {
        if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
        ::close(std::exchange(folder_, -1));
    }
    temporary_.clear();
    buffer_.clear();
}

}  // namespace zumplek
