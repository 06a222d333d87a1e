/*
 * Bytes put into stream() gather in a 64 KiB array and go to the temporary file when it is full or
 * flushed. The constructor checks the target and creates the temporary file, and commit() finishes
 * it, checks the target again and renames. A write error is kept in the buffer and thrown only by
 * commit(), so commit() must come last and its exception must be heeded.
 */
#include "app/page_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// Why `target` may not be replaced, or an empty text when it may (absent or a regular file).
std::string refusal(const std::filesystem::path& target) {
    struct stat status {};
    // lstat() looks at a link itself and not at what it points to, so a link to a regular file is
    // refused too.
    if (::lstat(target.c_str(), &status) != 0) {
        return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
    }
    return S_ISREG(status.st_mode) ? std::string() : std::string(tr("it is not a regular file"));
}

}  // namespace

// Empties the array even after an error: once `error` is set, later bytes are dropped, not written
// behind a gap.
bool PageFile::Buffer::drain() {
    std::size_t at = 0;
    while (error == 0 && at < used_) {
        const ssize_t done = ::write(fd, data_ + at, used_ - at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            error = done < 0 ? errno : EIO;
            break;
        }
        at += static_cast<std::size_t>(done);
    }
    used_ = 0;
    return error == 0;
}

PageFile::Buffer::int_type PageFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
    if (used_ == sizeof data_ && !drain()) return traits_type::eof();
    data_[used_++] = traits_type::to_char_type(c);
    return c;
}

std::streamsize PageFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    for (std::streamsize i = 0; i < count;) {
        if (used_ == sizeof data_ && !drain()) return i;
        const std::size_t room = sizeof data_ - used_;
        const std::size_t take = std::min(room, static_cast<std::size_t>(count - i));
        std::memcpy(data_ + used_, bytes + i, take);
        used_ += take;
        i += static_cast<std::streamsize>(take);
    }
    return count;
}

int PageFile::Buffer::sync() {
    return drain() ? 0 : -1;
}

PageFile::PageFile(std::filesystem::path target) : target_(std::move(target)) {
    if (const std::string why = refusal(target_); !why.empty()) fail(why);
    const std::filesystem::path folder =
        target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    // In the target's own folder, because rename() cannot move a file to another file system.
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    buffer_.fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // O_EXCL, mode 0600, no link followed
    if (buffer_.fd < 0) fail(std::strerror(errno));
    temporary_ = pattern;
    // The page holds no more than the terminal's report; it gets the mode of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(buffer_.fd, 0666 & ~mask);
}

PageFile::~PageFile() {
    if (committed_) return;
    if (buffer_.fd >= 0) ::close(buffer_.fd);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// The constructor relies on this cleanup, since no destructor runs when a constructor throws. The
// cause comes as finished text, made from errno before close() and unlink() can change it.
void PageFile::fail(const std::string& cause) {
    if (buffer_.fd >= 0) ::close(buffer_.fd);
    buffer_.fd = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    throw PageFileError(tr_fill("cannot write the page {file}: {cause}",
                                {{"file", terminal_safe(target_.string())}, {"cause", cause}}));
}

void PageFile::commit() {
    stream_.flush();
    if (buffer_.error != 0) fail(std::strerror(buffer_.error));
    if (!stream_) fail(std::strerror(EIO));
    if (::fsync(buffer_.fd) != 0) fail(std::strerror(errno));
    const int closed = ::close(buffer_.fd);
    // Cleared before the result is looked at, so that fail() does not close the descriptor a
    // second time.
    buffer_.fd = -1;
    if (closed != 0) fail(std::strerror(errno));
    if (const std::string why = refusal(target_); !why.empty()) fail(why);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(std::strerror(errno));
    committed_ = true;
}

}  // namespace zumplek
