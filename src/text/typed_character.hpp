// What a typed character enters, the one rule for every way of typing (window text input,
// script `type` lines, redirected standard input).
#pragma once

#include <cstdint>
#include <optional>

#include "text/cp437.hpp"

namespace zumplek {

// The code-page-437 code a typed character enters, or nothing when it cannot be entered: it
// has no form, or its only form is the symbol the font draws for a control code (§ for 21),
// which must never act as that code's Ctrl key (§ would empty the line).
inline std::optional<std::uint8_t> typed_character_code(char32_t c) {
    constexpr std::uint8_t FIRST_PRINTABLE = 0x20;
    const std::optional<std::uint8_t> code = cp437_typed(c);
    if (!code || *code < FIRST_PRINTABLE) return std::nullopt;
    return code;
}

}  // namespace zumplek
