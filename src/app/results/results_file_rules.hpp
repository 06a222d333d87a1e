// What the results file's writers for Linux and for Windows share: how its first bytes and its
// last byte are judged, and the words for a file that is no place for the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zumplek {

// On Windows the writers lock this one byte, far beyond any results file's end: a lock there
// bars others from no byte of the rows, which stay readable (by a report) while one is added.
inline constexpr std::uint64_t WRITERS_LOCK_OFFSET = std::uint64_t{1} << 62;

// A header longer than this is no header of ours.
inline constexpr std::size_t HEADER_READ = 512;

std::string not_regular_message();
std::string not_results_message();

// Whether a file's first bytes (at most HEADER_READ; `whole_file` when that is all of it) begin
// with a results header. A file that is the header alone, its line end cut off, is one too:
// the next row starts on a line of its own.
bool starts_with_results_header(std::string_view first_bytes, bool whole_file);

// What must stand before a new row so that it begins on a line of its own, by the file's last
// byte: the header for an empty file (no last byte), a line end after a row cut off.
std::string lead_in_after(std::optional<char> last);

}  // namespace zumplek
