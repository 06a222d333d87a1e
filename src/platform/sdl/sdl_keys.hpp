// The desktop's keyboard events as key presses. Characters come from text input, so the layout
// and input method decide them; keys that type nothing, and keys held with Ctrl or the left Alt,
// come from key-down events. AltGr is not Alt: what it types comes from text input.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key.hpp"

namespace zumplek {

// The modifiers as the console counts them: the left Alt only, never AltGr.
Modifiers modifiers_from_sdl(Uint16 mod);

// The key press of a key-down event with key symbol `sym` and modifier state `mod`, if it gives
// one: editing and function keys (F11 excepted: it switches full screen), the keypad's editing
// keys with Num Lock off, and Ctrl/left-Alt with a letter, digit, punctuation mark or Space.
// Keys that type text alone give nothing; text input delivers them.
std::optional<KeyPress> map_key_down(SDL_Keycode sym, Uint16 mod);

// Appends one key press per character of the UTF-8 `text`: the code-page-437 form of the
// character, or KeyPress::unmappable() for a character that has none (or only the symbol of a
// control code, such as §).
void map_text_input(std::string_view text, std::vector<KeyPress>& out);

// Maps a stream of events. A key press taken from a key-down event drops the text input that
// the same key may give right after it, so no key arrives twice.
class SdlKeyMapper {
public:
    // Appends the key presses that `event` gives to `out`. Only key-down, key-up and text
    // input events matter; all others give none and change nothing.
    void map(const SDL_Event& event, std::vector<KeyPress>& out);

private:
    bool drop_next_text_ = false;
};

}  // namespace zumplek
