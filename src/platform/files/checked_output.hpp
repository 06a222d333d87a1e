// Output to standard output (or another open descriptor) whose every write is checked: a full
// disk or a closed pipe is told, not passed over. For --help, --version and the report.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

#include "text/translation.hpp"

namespace zumplek {

class CheckedOutput final : private std::streambuf {
public:
    // `name` is what messages call the output ("standard output").
    explicit CheckedOutput(int fd = 1, std::string name = tr("standard output"));
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // The stream to write to; after a failed write it is bad and takes nothing more.
    std::ostream& stream() { return stream_; }
    // Writes out what is buffered; false with `error` ("cannot write to standard output: No
    // space left on device") when this or any earlier write failed.
    bool finish(std::string& error);

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;
    bool write_out(const char* data, std::size_t size);
    bool flush_buffer();

    int fd_;
    std::string name_;
    int error_ = 0;  // errno of the first failed write
    std::array<char, 64 * 1024> buffer_{};
    std::ostream stream_;
};

}  // namespace zumplek
