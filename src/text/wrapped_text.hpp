// A long message broken into lines a reader can take in, for a box that does not wrap by
// itself (the start-up message box).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zumplek {

// `text` (UTF-8) in lines of at most `columns` characters: broken at the last blank that
// fits, or inside a word longer than a line (a long path). The line ends it has stay.
std::string wrap_text(std::string_view text, std::size_t columns);

}  // namespace zumplek
