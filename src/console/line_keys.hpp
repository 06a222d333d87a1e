// What each key does to the line being edited: the keys of today's keyboards (and the control
// bytes of redirected input) mapped onto the PC keys of the line editor's key table.
#pragma once

#include <cstdint>

#include "platform/key.hpp"

namespace zumplek {

enum class LineAction : std::uint8_t {
    enter_character,  // `character` goes into the pending batch
    end_input,        // Enter
    backspace,
    delete_character,  // Delete
    left,
    right,
    home,
    end,
    word_left,      // Ctrl+Left
    word_right,     // Ctrl+Right
    delete_to_end,  // Ctrl+End
    clear_line,     // Escape
    toggle_insert,  // Insert
    tab,
    insert_off,   // Ctrl+J, Ctrl+Enter: nothing but switching insert mode off
    nothing,      // Ctrl+T, F1 to F12
    refuse,       // the bell, nothing else
    break_input,  // Ctrl+C, Ctrl+Break
    ignore,       // no character and no action at all, not even a flush of the pending batch
};

struct LineKey {
    LineAction action = LineAction::ignore;
    std::uint8_t character = 0;  // for enter_character
    char32_t as_typed = 0;       // for enter_character: the character as it was typed
};

enum class InsertEffect : std::uint8_t { unchanged, off, toggled };

// The table's row for one key press.
LineKey line_key(const KeyPress& key);

// The row for a control code 1..31 (Ctrl+A is 1, Escape 27, Ctrl+\ 28, Ctrl+] 29).
LineKey control_code_key(std::uint8_t code);

// How the action changes insert mode, before the action itself.
InsertEffect insert_effect(LineAction action);

}  // namespace zumplek
