// The report page's output file, written safely: the bytes go to a new temporary file made
// exclusively beside the target, and only commit() renames it into place, so the target holds
// either its old content or the whole page. The target must be absent or a regular file; a
// symbolic link, a folder, a device or a FIFO is refused before anything is written.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace zumplek {

// What() reads "cannot write the page FILE: CAUSE".
class PageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageFile {
public:
    explicit PageFile(std::filesystem::path target);  // throws PageFileError
    ~PageFile();                                      // abandons the file unless committed
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Writes out, syncs, closes and renames into place; throws PageFileError (the temporary
    // file removed, the target untouched) when a step fails.
    void commit();

private:
    // Hands the stream's bytes to the descriptor, keeping the first error.
    class Buffer final : public std::streambuf {
    public:
        int fd = -1;
        int error = 0;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;

    private:
        bool drain();
        char data_[64 * 1024];
        std::size_t used_ = 0;
    };

    [[noreturn]] void fail(const std::string& cause);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    Buffer buffer_;
    std::ostream stream_{&buffer_};
    bool committed_ = false;
};

}  // namespace zumplek
