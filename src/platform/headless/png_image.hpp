// PNG files of the screen: snapshots written by the headless backend. Reading them back is
// the tests' (tests/support/png_read.hpp).
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace zumplek {

// Writes `frame` as a 320 x 200 indexed PNG holding its 16 colours. Returns false and sets
// `error` (naming the file and the cause) when the file cannot be written.
bool write_frame_png(const Frame& frame, const std::string& path, std::string& error);

}  // namespace zumplek
