// WAV files of what the speaker played: 16-bit mono PCM at 48,000 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zumplek {

// Writes a WAV file while its samples come, so that they need not all be held: the header
// first with the sizes 0, the samples appended, the sizes written into the header by finish().
class WavWriter {
public:
    // Creates (or empties) the file; returns false and sets `error` on failure: "cannot write "
    // `what`, the file and the cause ("cannot write the sound capture x.wav: ...").
    bool open(const std::string& path, std::string& error, const std::string& what = "");
    // Appends samples; a failure is kept and reported by finish().
    void append(const std::int16_t* samples, std::size_t count);
    // Writes the sizes and closes the file; returns false and sets `error` when any write failed.
    bool finish(std::string& error);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::uint64_t samples_ = 0;
    std::string failure_;  // the first write that failed, empty while all went well
};

}  // namespace zumplek
