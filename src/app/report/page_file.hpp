// The report page's output file as a stream, written through OutputFile, so the page appears
// under its name only once it is whole.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "platform/files/output_file.hpp"

namespace zumplek {

// What() reads "cannot write the page FILE: CAUSE".
class PageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageFile {
public:
    // `what` names the file in messages ("the page" when not given); with `mode`, the file
    // has it whatever stood there. Throws PageFileError.
    explicit PageFile(const std::filesystem::path& target, const char* what = nullptr,
                      std::optional<unsigned> mode = std::nullopt);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Renames the whole page into place; throws PageFileError (the target untouched) when
    // this or any earlier write failed.
    void commit();

private:
    // Hands the stream's bytes to the file, keeping the first failure's message.
    class Buffer final : public std::streambuf {
    public:
        std::optional<OutputFile> file;
        std::string failure;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    };

    Buffer buffer_;
    std::ostream stream_{&buffer_};
};

}  // namespace zumplek
