/*
 * Streams samples into an OutputFile behind a header that can only be completed at the end. open
 * writes the header with zero sizes, append adds samples and counts them, and finish rewrites the
 * header from that count before it commits. The first failure in append is kept in failure_ and
 * drops file_; later appends then do nothing, and finish reports the kept message.
 */
#include "platform/sound/wav_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/output_file.hpp"
#include "platform/sound/tone_renderer.hpp"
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

// The 44 bytes before the samples, for `data_size` bytes of them.
std::string wav_header(std::uint64_t data_size) {
    std::string bytes;
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 48,000 samples make 96,000 data bytes and a
    // RIFF size of 96,036.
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

std::uint64_t WavWriter::longest() {
    // Two bytes a sample plus the header must stay within 32 bits, or the casts in wav_header
    // would cut the sizes. The result is 2,147,483,625 samples.
    return (0xFFFF'FFFFu - HEADER_SIZE) / 2;
}

bool WavWriter::open(const std::string& path, std::string& error, const std::string& what) {
    path_ = path;
    samples_ = 0;
    failure_.clear();
    // Trailing spaces go because the messages put their own space between this name and the path.
    std::string_view name = what;
    while (name.ends_with(' ')) name.remove_suffix(1);
    what_ = name;
    try {
        file_ = std::make_unique<OutputFile>(path, what_);
        file_->write(wav_header(0));
    } catch (const OutputFileError& failure) {
        file_.reset();
        error = failure.what();
        return false;
    }
    return true;
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
    if (!file_ || !failure_.empty()) return;
    // Tested before anything is written, so a block that would pass the limit is refused whole.
    if (samples_ + count > longest()) {
        failure_ = tr_fill(
            "cannot write {file}: {cause}",
            {{"file", (what_.empty() ? "" : what_ + " ") + path_}, {"cause", too_long_text()}});
        file_.reset();
        return;
    }
    std::array<char, 8192> bytes{};
    try {
        while (count > 0) {
            const std::size_t chunk = std::min(count, bytes.size() / 2);
            for (std::size_t i = 0; i < chunk; ++i) {  // little-endian, whatever the machine
                const auto value = static_cast<std::uint16_t>(samples[i]);
                bytes[2 * i] = static_cast<char>(value & 0xFF);
                bytes[2 * i + 1] = static_cast<char>(value >> 8);
            }
            file_->write(std::string_view(bytes.data(), chunk * 2));
            samples_ += chunk;
            samples += chunk;
            count -= chunk;
        }
    } catch (const OutputFileError& failure) {
        failure_ = failure.what();
        file_.reset();
    }
}

bool WavWriter::finish(std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    if (!file_) {
        error = tr_fill("cannot write {file}: {cause}",
                        {{"file", path_}, {"cause", tr("the file is not open")}});
        return false;
    }
    try {
        // The true sizes must be in the header before commit puts the file under its name. The new
        // header has the same 44 bytes, so no sample is overwritten.
        file_->write_at(0, wav_header(samples_ * 2));
        file_->commit();
    } catch (const OutputFileError& failure) {
        failure_ = failure.what();
    }
    // The file is let go on success too, so a second finish reports that it is not open.
    file_.reset();
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    return true;
}

void WavWriter::abandon() {
    // failure_ stays as it was: after abandoning a file without a failure, append does nothing and
    // finish reports that the file is not open.
    file_.reset();
}

std::string WavWriter::too_long_text() {
    return tr("the sound would be longer than 12 hours 25 minutes, the most a WAV file holds");
}

}  // namespace zumplek
