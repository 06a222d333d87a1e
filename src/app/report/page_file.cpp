/*
 * Passes a stream's bytes on to an OutputFile and holds back its errors, since a std::ostream
 * would turn an exception from its buffer into a mere badbit and lose the cause. The first message
 * waits in the buffer until commit() throws it, so a writer need not test the stream after each
 * write.
 */
#include "app/report/page_file.hpp"

#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

PageFile::Buffer::int_type PageFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize PageFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    // Once a write has failed nothing more is tried, so the first cause is not overwritten.
    if (!failure.empty()) return 0;
    try {
        file->write(std::string_view(bytes, static_cast<std::size_t>(count)));
    } catch (const OutputFileError& error) {
        failure = error.what();
        return 0;
    }
    return count;
}

PageFile::PageFile(const std::filesystem::path& target, const char* what,
                   std::optional<unsigned> mode) {
    try {
        buffer_.file.emplace(utf8_text(target), what != nullptr ? what : tr("the page"), mode);
    } catch (const OutputFileError& error) {
        throw PageFileError(terminal_safe(error.what()));
    }
}

void PageFile::commit() {
    stream_.flush();
    if (!buffer_.failure.empty()) throw PageFileError(terminal_safe(buffer_.failure));
    try {
        buffer_.file->commit();
    } catch (const OutputFileError& error) {
        throw PageFileError(terminal_safe(error.what()));
    }
}

}  // namespace zumplek
