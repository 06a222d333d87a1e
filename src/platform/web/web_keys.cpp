#include "platform/web/web_keys.hpp"

#include <array>
#include <utility>

#include "text/utf8.hpp"

namespace zumplek {

namespace {

// The key values of the keys that type nothing. The keypad's keys with Num Lock off already
// arrive under these names ("Home" for the keypad's 7); its 5 arrives as "Clear".
constexpr std::array<std::pair<std::string_view, Key>, 30> NAMED_KEYS{{
    {"Enter", Key::enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"Delete", Key::delete_key},
    {"Insert", Key::insert},
    {"Home", Key::home},
    {"End", Key::end},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F12", Key::f12},
    {"Pause", Key::break_key},
    {"Cancel", Key::break_key},
    {"ScrollLock", Key::scroll_lock},
    {"PrintScreen", Key::print_screen},
    {"Clear", Key::keypad_5},
}};

std::optional<Key> named_key(std::string_view key) {
    for (const auto& [name, value] : NAMED_KEYS) {
        if (name == key) return value;
    }
    return std::nullopt;
}

// The one typed-character rule; a byte that is no UTF-8 enters nothing.
KeyPress typed_character(const Utf8Step& step) {
    return step.valid ? KeyPress::of_character(step.character) : KeyPress::unmappable();
}

}  // namespace

std::optional<KeyPress> map_web_key(const WebKeyEvent& event) {
    if (const auto key = named_key(event.key)) return KeyPress::pressed(*key, event.modifiers);
    // A character is one code point; anything longer is a name ("Shift", "Dead", "F11").
    if (event.key.empty()) return std::nullopt;
    const Utf8Step step = utf8_step(event.key, 0);
    if (step.length != event.key.size()) return std::nullopt;
    const bool held = (event.modifiers.ctrl || event.modifiers.alt) && !event.altgr;
    if (held) {
        if (event.key == " ") return KeyPress::pressed(Key::space, event.modifiers);
        char symbol = 0;
        if (step.valid && step.character > U' ' && step.character < 0x7F) {
            symbol = static_cast<char>(step.character);
            if (symbol >= 'A' && symbol <= 'Z') symbol = static_cast<char>(symbol - 'A' + 'a');
        } else {
            return std::nullopt;  // as natively: a key whose character is not ASCII gives none
        }
        return KeyPress::with_symbol(symbol, event.modifiers);
    }
    return typed_character(step);
}

void map_web_text(std::string_view text, std::vector<KeyPress>& out) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8_step(text, at);
        at += step.length;
        out.push_back(typed_character(step));
    }
}

}  // namespace zumplek
