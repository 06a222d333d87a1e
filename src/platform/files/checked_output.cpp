/*
 * Gathers stream output in a fixed buffer and passes it to a descriptor, keeping the errno of the
 * first failed write in error_. Text arrives through overflow() and xsputn(), which drain the
 * buffer with write_out(); once error_ is set, no more is written. Call finish() last: it drains
 * the rest and turns a stored error into a message.
 */
#include "platform/files/checked_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/translation.hpp"

namespace zumplek {

CheckedOutput::CheckedOutput(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), stream_(this) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool CheckedOutput::write_out(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        // write() may take only part: if 60 of 100 bytes go out, the next round offers the
        // remaining 40.
        const ssize_t count = ::write(fd_, data, size);
        if (count < 0) {
            // An interrupted call leaves error_ at 0, so the same bytes are tried again.
            if (errno != EINTR) error_ = errno;
            continue;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return error_ == 0;
}

bool CheckedOutput::flush_buffer() {
    const bool written = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

int CheckedOutput::overflow(int c) {
    if (!flush_buffer()) return traits_type::eof();
    // An eof argument asks only for a flush; not_eof keeps that success from reading as failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize CheckedOutput::xsputn(const char* data, std::streamsize size) {
    if (error_ != 0) return 0;
    const auto room = epptr() - pptr();
    if (size <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // Too much for the buffer: what is buffered goes first, then this straight through.
    if (!flush_buffer() || !write_out(data, static_cast<std::size_t>(size))) return 0;
    return size;
}

int CheckedOutput::sync() {
    return flush_buffer() ? 0 : -1;
}

bool CheckedOutput::finish(std::string& error) {
    stream_.flush();
    if (error_ == 0 && flush_buffer()) return true;
    error = tr_fill("cannot write to {output}: {cause}",
                    {{"output", name_}, {"cause", std::strerror(error_)}});
    return false;
}

}  // namespace zumplek
