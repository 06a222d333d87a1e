// WAV files of what the speaker played: 16-bit mono PCM at 48,000 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/output_file.hpp"

namespace zumplek {

// Writes a WAV file while its samples come, so that they need not all be held: the header
// first with the sizes 0, the samples appended, the sizes written into the header by finish().
// The file is an OutputFile: nothing stands under its name until finish() succeeds.
class WavWriter {
public:
    // Checks the path and makes the file's temporary; returns false and sets `error` on
    // failure: "cannot write " `what`, the file and the cause ("cannot write the sound capture
    // x.wav: ...").
    bool open(const std::string& path, std::string& error, const std::string& what = "");
    // Appends samples; a failure is kept (see failure()) and reported by finish(), and the file
    // is dropped at once.
    void append(const std::int16_t* samples, std::size_t count);
    // Writes the sizes and puts the file in its place; returns false and sets `error` when any
    // write failed (nothing is then left under the name).
    bool finish(std::string& error);
    // Drops the file: nothing is left under its name.
    void abandon();

    // The first failure's message, empty while all went well.
    const std::string& failure() const { return failure_; }
    std::uint64_t samples() const { return samples_; }
    // The most samples a WAV file's sizes can count (a little over 12 hours 25 minutes), and
    // what a failure says when a capture would pass it.
    static std::uint64_t longest();
    static std::string too_long_text();

private:
    std::unique_ptr<OutputFile> file_;
    std::string path_;
    std::string what_;  // what the file is, for messages
    std::uint64_t samples_ = 0;
    std::string failure_;  // the first write that failed, empty while all went well
};

}  // namespace zumplek
