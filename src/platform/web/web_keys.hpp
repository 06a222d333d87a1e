// Turning the page's keydown events into the key presses the console reads. Plain C++, so the
// rule is the same whatever delivers the event.
//
// `key` is the event's key value: the character the layout typed ("ő", "K", " ") or the name
// of a key that types nothing ("Enter", "ArrowLeft"). Characters become their code-page-437 form;
// with Ctrl or the left Alt held, a letter, digit or punctuation mark becomes that key with its
// modifiers, as the native window reports it. AltGr is never Alt: what it types is a character.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/key.hpp"

namespace zumplek {

struct WebKeyEvent {
    std::string_view key;
    Modifiers modifiers;  // alt: the left Alt only
    bool altgr = false;   // AltGraph held (Ctrl+Alt on some systems)
};

// What the console gets for the event, or nothing for a key that gives it nothing (a modifier
// alone, a dead key, F11 which asks for full screen).
std::optional<KeyPress> map_web_key(const WebKeyEvent& event);

// Appends one key press per character of the UTF-8 `text` that the page's input took without
// a keydown of its own (an input method, or a character the keyboard event does not name):
// its code-page-437 form, or KeyPress::unmappable().
void map_web_text(std::string_view text, std::vector<KeyPress>& out);

}  // namespace zumplek
