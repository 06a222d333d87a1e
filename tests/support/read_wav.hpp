// Reads back a WAV file that the program wrote (16-bit mono PCM), for the tests and benchmarks.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zumplek {

namespace wav_detail {

// Little-endian; the casts keep a byte of 0x80 or more from sign-extending over the other bits, so
// 80 BB gives 0xBB80 = 48,000. The caller must ensure that `at + 1` lies within `in`.
inline std::uint32_t get_u16(const std::string& in, std::size_t at) {
    return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint8_t>(in[at + 1]) << 8;
}

inline std::uint32_t get_u32(const std::string& in, std::size_t at) {
    return wav_detail::get_u16(in, at) | wav_detail::get_u16(in, at + 2) << 16;
}

}  // namespace wav_detail

// Returns false and sets `error` (the file and the cause) when it is not such a file.
inline bool read_wav(const std::string& path, std::vector<std::int16_t>& samples, int& sample_rate,
                     std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string in{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto fail = [&](const char* why) {
        error = "cannot read " + path + ": " + why;
        return false;
    };
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) {
        return fail("not a RIFF WAVE file");
    }
    bool have_format = false;
    std::size_t at = 12;
    // A chunk header takes 8 bytes; a shorter remainder ends the search.
    while (at + 8 <= in.size()) {
        const std::string id = in.substr(at, 4);
        const std::uint32_t size = wav_detail::get_u32(in, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps `body` within the file, so this subtraction cannot wrap,
        // whatever size the chunk claims.
        if (size > in.size() - body) return fail("a chunk runs past the end of the file");
        if (id == "fmt ") {
            // The fields read below reach up to byte 15 of the chunk.
            if (size < 16) return fail("the format chunk is too short");
            if (wav_detail::get_u16(in, body) != 1 || wav_detail::get_u16(in, body + 2) != 1 ||
                wav_detail::get_u16(in, body + 14) != 16) {
                return fail("not 16-bit mono PCM");
            }
            // Stays set in the caller's variable even if a later chunk makes the read fail.
            sample_rate = static_cast<int>(wav_detail::get_u32(in, body + 4));
            have_format = true;
        } else if (id == "data") {
            if (!have_format) return fail("the data come before the format");
            // An odd last byte is dropped: a size of 5 gives 2 samples.
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<std::int16_t>(wav_detail::get_u16(in, body + 2 * i));
            }
            return true;
        }
        // Other chunks are skipped the same way. With `body` 20 and size 5 the next header is at
        // 26; a missing final pad byte only takes `at` past the end, which stops the loop.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    return fail("no data chunk");
}

}  // namespace zumplek
