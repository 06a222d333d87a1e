#include "text/cp437.hpp"

#include "text/latin_letters.hpp"

namespace zumplek {

namespace {

// A letter with several marks decomposes one mark at a time (Ǻ, Å, A); no chain is longer.
constexpr int MAX_DECOMPOSITION_STEPS = 4;

std::optional<std::uint8_t> stand_in(char32_t c) {
    switch (c) {
        case 0x0151:
            return 0x94;  // ő -> ö
        case 0x0150:
            return 0x99;  // Ő -> Ö
        case 0x0171:
            return 0x81;  // ű -> ü
        case 0x0170:
            return 0x9A;  // Ű -> Ü
        case 0x03B2:
            return 0xE1;  // β -> ß
        case 0x03BC:
            return 0xE6;  // μ -> µ
        case 0x2126:
            return 0xEA;  // Ω (ohm) -> Ω
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint8_t> cp437_typed(char32_t c) {
    if (const auto code = stand_in(c)) return code;
    if (const auto code = cp437_exact(c)) return code;
    char32_t letter = c;
    for (int step = 0; step < MAX_DECOMPOSITION_STEPS; ++step) {
        const std::optional<char32_t> base = latin_base_letter(letter);
        if (!base) break;
        if (const auto code = cp437_exact(*base)) return code;
        letter = *base;
    }
    return std::nullopt;
}

}  // namespace zumplek
