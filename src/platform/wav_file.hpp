// WAV files of what the speaker played: 16-bit mono PCM at 48,000 Hz.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zumplek {

// Writes the whole file at once. Returns false and sets `error` (file and cause) on failure.
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples,
               std::string& error);

// Reads a file written by write_wav (16-bit mono PCM); returns false and sets `error` otherwise.
bool read_wav(const std::string& path, std::vector<std::int16_t>& samples, int& sample_rate,
              std::string& error);

}  // namespace zumplek
