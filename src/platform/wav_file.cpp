#include "platform/wav_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string cause() {
    return std::strerror(errno);
}

std::string cannot_write(const std::string& path, const std::string& why) {
    return tr_fill("cannot write {file}: {cause}", {{"file", path}, {"cause", why}});
}

bool too_large(std::uint64_t data_size) {
    return data_size > 0xFFFF'FFFFu - HEADER_SIZE;
}

// The 44 bytes before the samples, for `data_size` bytes of them.
std::string wav_header(std::uint64_t data_size) {
    std::string bytes;
    bytes += "RIFF";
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

bool WavWriter::open(const std::string& path, std::string& error, const std::string& what) {
    path_ = path;
    samples_ = 0;
    failure_.clear();
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) {
        error = cannot_write(what + path, cause());
        return false;
    }
    const std::string header = wav_header(0);
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        error = cannot_write(what + path, cause());
        file_.reset();
        return false;
    }
    return true;
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
    if (!file_ || !failure_.empty()) return;
    std::array<char, 8192> bytes{};
    while (count > 0) {
        const std::size_t chunk = std::min(count, bytes.size() / 2);
        for (std::size_t i = 0; i < chunk; ++i) {  // little-endian, whatever the machine
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(value >> 8);
        }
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
    if (failure_.empty()) {
        const std::string header = wav_header(samples_ * 2);
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
            failure_ = cause();
        }
    }
    if (std::fclose(file_.release()) != 0 && failure_.empty()) failure_ = cause();
    if (!failure_.empty()) {
        error = cannot_write(path_, failure_);
        return false;
    }
    return true;
}

}  // namespace zumplek
