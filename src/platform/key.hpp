// One key press as a backend hands it to the console: a typed character already in code page
// 437 (with the character as typed beside it), or a key that types nothing, with its modifiers.
#pragma once

#include <cstdint>

#include "text/cp437.hpp"
#include "text/typed_character.hpp"

namespace zumplek {

enum class Key : std::uint8_t {
    none,  // KeyPress::Kind::character and ::no_form
    enter,
    escape,
    backspace,
    tab,
    space,
    delete_key,
    insert,
    home,
    end,
    left,
    right,
    up,
    down,
    page_up,
    page_down,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    break_key,     // Pause/Break; with Ctrl it is the PC's Ctrl+Break
    scroll_lock,   // with Ctrl, also Ctrl+Break on keyboards that have it
    print_screen,  //
    keypad_5,      // the keypad's 5 with Num Lock off
    symbol,        // a key that types `symbol` when pressed alone (a-z, 0-9, punctuation),
                   // reported only when Ctrl or Alt is held
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;  // the left Alt; AltGr is never Alt
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct KeyPress {
    enum class Kind : std::uint8_t {
        character,  // `character` is the code-page-437 code of what was typed: 32..255 from
                    // typed text; redirected input also gives control codes 1..31, which act
                    // as the Ctrl key of that code (13 is Enter, 8 Backspace, 9 Tab, ...)
        no_form,    // a character was typed that code page 437 cannot hold
        key,        // `key` with `modifiers` (and `symbol` for Key::symbol)
    };
    Kind kind = Kind::key;
    std::uint8_t character = 0;
    // For Kind::character: the character as it was typed, which the teacher's record keeps
    // (U+0151 ő where `character` is ö, U+00C1 Á where it is A); else 0.
    char32_t as_typed = 0;
    Key key = Key::none;
    Modifiers modifiers{};
    char symbol = 0;  // for Key::symbol: the lower-case letter, digit or punctuation mark

    // A character typed as its own code-page-437 form.
    static KeyPress typed(std::uint8_t code) { return typed(code, CP437_TO_UNICODE[code]); }
    // A character that was typed as `typed_character` and stands as `code` in code page 437.
    static KeyPress typed(std::uint8_t code, char32_t typed_character) {
        return {Kind::character, code, typed_character, Key::none, {}, 0};
    }
    static KeyPress unmappable() { return {Kind::no_form, 0, 0, Key::none, {}, 0}; }
    // The key press of a typed character, by typed_character_code's rule; it keeps `c` as
    // typed.
    static KeyPress of_character(char32_t c) {
        const auto code = typed_character_code(c);
        return code ? typed(*code, c) : unmappable();
    }
    static KeyPress pressed(Key key, Modifiers modifiers = {}) {
        return {Kind::key, 0, 0, key, modifiers, 0};
    }
    static KeyPress with_symbol(char symbol, Modifiers modifiers) {
        return {Kind::key, 0, 0, Key::symbol, modifiers, symbol};
    }
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace zumplek
