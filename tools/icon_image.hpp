// The desktop icon, drawn from the program's own font and colours: the title screen's yellow
// as a tile with rounded corners on a transparent square, the title's magenta double frame,
// and a large "Z" in the title's red. The letter's font pixels are whole squares of the icon
// (size / 16 each), so it stays sharp and reads at 48 px; the tile and frame edges are
// antialiased.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zumplek {

// The sizes of the desktop's icon theme that the package installs.
inline constexpr std::array<int, 4> ICON_SIZES = {48, 64, 128, 256};

// The icon of `size` x `size` pixels (a multiple of 16) as rows of 8-bit RGBA, not
// premultiplied.
std::vector<std::uint8_t> draw_icon(int size);

}  // namespace zumplek
