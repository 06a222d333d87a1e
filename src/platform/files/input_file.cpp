/*
 * Reads the rest of an input through read_some() in steps of at most 64 KiB, and stops with an
 * error once a size limit is passed.
 */
#include "platform/files/input_file.hpp"

#include <algorithm>

#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t CHUNK_SIZE = 64 * 1024;

}  // namespace

std::string size_text(std::size_t bytes) {
    constexpr std::size_t MIB = std::size_t{1} << 20;
    constexpr std::size_t KIB = std::size_t{1} << 10;
    // Only exact multiples take the larger unit: 1,572,864 bytes gives "1536 KiB", and 1,500 stays
    // in bytes.
    if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
    if (bytes >= KIB && bytes % KIB == 0) return std::to_string(bytes / KIB) + " KiB";
    return std::to_string(bytes) + " " + tr("bytes");
}

std::string InputFile::read_all(std::size_t limit) {
    std::string content;
    std::size_t got = 0;
    for (;;) {
        // One byte beyond the limit tells a file of exactly the limit from a larger one.
        const std::size_t room = std::min(CHUNK_SIZE, limit + 1 - got);
        content.resize(got + room);
        const std::size_t count = read_some(content.data() + got, room);
        got += count;
        if (got > limit) {
            throw InputFileError(InputFileError::Kind::too_large,
                                 tr_fill("it is larger than {size}, more than such a file can hold",
                                         {{"size", size_text(limit)}}));
        }
        // A count of 0 means the end, since room is at least 1 while got is within the limit.
        if (count == 0) break;
    }
    content.resize(got);
    return content;
}

}  // namespace zumplek
