/*
 * Writes 16-bit mono WAV files in two ways and reads them back. write_wav builds the whole file in
 * memory and renames it into place; WavWriter streams to the path itself, with open reserving the
 * header, append counting samples and finish filling in the sizes. Both share wav_header and the
 * size limit. read_wav walks the chunks of a file and accepts just the sample format that the
 * writers produce.
 */
#include "platform/wav_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/tone_renderer.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t HEADER_SIZE = 44;

void put_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// The casts to unsigned bytes keep a byte of 0x80 or more from being sign-extended over the other.
// Bytes 0x80, 0xBB give 0xBB80 = 48,000. The caller makes sure that both bytes exist.
std::uint32_t get_u16(const std::string& in, std::size_t at) {
    return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint8_t>(in[at + 1]) << 8;
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
    return get_u16(in, at) | get_u16(in, at + 2) << 16;
}

// errno holds the reason only until another library call changes it, so this has to be read soon
// after the failure.
std::string cause() {
    return std::strerror(errno);
}

std::string cannot_write(const std::string& path, const std::string& why) {
    return tr_fill("cannot write {file}: {cause}", {{"file", path}, {"cause", why}});
}

// The limit leaves room for the header, so both 32-bit sizes in wav_header fit: at most
// 4,294,967,251 data bytes pass.
bool too_large(std::uint64_t data_size) {
    return data_size > 0xFFFF'FFFFu - HEADER_SIZE;
}

// The 44 bytes before the samples, for `data_size` bytes of them.
std::string wav_header(std::uint64_t data_size) {
    std::string bytes;
    bytes += "RIFF";
    // The RIFF size counts what follows its own field: one sample gives a data size of 2 and a
    // RIFF size of 38.
    put_u32(bytes, static_cast<std::uint32_t>(HEADER_SIZE - 8 + data_size));
    bytes += "WAVEfmt ";
    put_u32(bytes, 16);               // size of the format chunk
    put_u16(bytes, 1);                // PCM
    put_u16(bytes, 1);                // mono
    put_u32(bytes, SAMPLE_RATE);      // samples a second
    put_u32(bytes, SAMPLE_RATE * 2);  // bytes a second
    put_u16(bytes, 2);                // bytes a sample
    put_u16(bytes, 16);               // bits a sample
    bytes += "data";
    put_u32(bytes, static_cast<std::uint32_t>(data_size));
    return bytes;
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples,
               std::string& error) {
    const std::uint64_t data_size = samples.size() * 2;
    if (too_large(data_size)) {
        error = cannot_write(path, tr("too many samples for a WAV file"));
        return false;
    }
    std::string bytes = wav_header(data_size);
    bytes.reserve(HEADER_SIZE + data_size);
    for (const std::int16_t sample : samples) put_u16(bytes, static_cast<std::uint16_t>(sample));

    // Written under a temporary name and renamed, so the file is never seen half written.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = cannot_write(temporary, cause());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Taken before fclose, which could replace errno.
    std::string failure = written ? std::string() : cause();
    // Closing flushes the buffered bytes, so a full disk may show only here. A failed write keeps
    // its own earlier cause.
    if (std::fclose(file) != 0 && written) failure = cause();
    if (!failure.empty()) {
        error = cannot_write(temporary, failure);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The message is built before the temporary is removed, as the removal could change errno.
        error = tr_fill("cannot rename {file} to {new_name}: {cause}",
                        {{"file", temporary}, {"new_name", path}, {"cause", cause()}});
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool WavWriter::open(const std::string& path, std::string& error, const std::string& what) {
    path_ = path;
    samples_ = 0;
    failure_.clear();
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) {
        // `what` is joined to the path as it stands, so it has to bring its own separating space.
        error = cannot_write(what + path, cause());
        return false;
    }
    // A header with zero sizes holds the first 44 bytes, so that samples land at their final
    // offset before their number is known.
    const std::string header = wav_header(0);
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        error = cannot_write(what + path, cause());
        file_.reset();
        return false;
    }
    return true;
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
    // After a failure the rest of the sound is ignored, and the cause waits in failure_ until
    // finish adds the path to it.
    if (!file_ || !failure_.empty()) return;
    std::array<char, 8192> bytes{};
    while (count > 0) {
        const std::size_t chunk = std::min(count, bytes.size() / 2);
        for (std::size_t i = 0; i < chunk; ++i) {  // little-endian, whatever the machine
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(value >> 8);
        }
        // The limit is tested per chunk of up to 4096 samples, so chunks ahead of the failing one
        // are already written and counted.
        if (too_large((samples_ + chunk) * 2)) {
            failure_ = tr("too many samples for a WAV file");
            return;
        }
        if (std::fwrite(bytes.data(), 1, chunk * 2, file_.get()) != chunk * 2) {
            failure_ = cause();
            return;
        }
        samples_ += chunk;
        samples += chunk;
        count -= chunk;
    }
}

bool WavWriter::finish(std::string& error) {
    if (!file_) {
        error = cannot_write(path_, tr("the file is not open"));
        return false;
    }
    // After an earlier failure the header is left alone, but the file is still closed below.
    if (failure_.empty()) {
        const std::string header = wav_header(samples_ * 2);
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
            failure_ = cause();
        }
    }
    // release gives up ownership first, so the pointer does not close the file a second time. A
    // failed close counts as a failed write, since buffered bytes may be lost; an earlier cause is
    // kept.
    if (std::fclose(file_.release()) != 0 && failure_.empty()) failure_ = cause();
    if (!failure_.empty()) {
        error = cannot_write(path_, failure_);
        return false;
    }
    return true;
}

bool read_wav(const std::string& path, std::vector<std::int16_t>& samples, int& sample_rate,
              std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + cause();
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
    while (at + 8 <= in.size()) {
        const std::string id = in.substr(at, 4);
        const std::uint32_t size = get_u32(in, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot wrap. Comparing
        // with the bytes left also keeps the reads inside this chunk within the string.
        if (size > in.size() - body) return fail("a chunk runs past the end of the file");
        if (id == "fmt ") {
            // The fields read below end at byte 16 of the chunk; a longer format chunk is accepted
            // and its extra bytes are skipped.
            if (size < 16) return fail("the format chunk is too short");
            if (get_u16(in, body) != 1 || get_u16(in, body + 2) != 1 ||
                get_u16(in, body + 14) != 16) {
                return fail("not 16-bit mono PCM");
            }
            // Set as soon as the format is read, so a call that fails later may already have
            // changed it.
            sample_rate = static_cast<int>(get_u32(in, body + 4));
            have_format = true;
        } else if (id == "data") {
            if (!have_format) return fail("the data come before the format");
            // The first data chunk ends the search. An odd last byte is dropped, as it is only
            // half a sample.
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<std::int16_t>(get_u16(in, body + 2 * i));
            }
            return true;
        }
        // Chunks of other kinds are stepped over by their size: one of 5 bytes moves on by 6.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    return fail("no data chunk");
}

}  // namespace zumplek
