/*
 * Turns SDL key-down and text input events into key presses so that each keystroke counts once. A
 * key-down event is tried first as an editing key, then as a keypad key, then as a Ctrl or
 * left-Alt combination; whatever is left over is expected as text. The mapper carries one flag
 * from event to event, so events must reach it in the order SDL gave them.
 */
#include "platform/sdl/sdl_keys.hpp"

#include "text/utf8.hpp"

namespace zumplek {

namespace {

// SDL reports AltGr as the right Alt or as the mode modifier, depending on the layout, so either
// counts.
bool has_altgr(Uint16 mod) {
    return (mod & (KMOD_RALT | KMOD_MODE)) != 0;
}

// Keys that type nothing, whatever the modifiers.
std::optional<Key> editing_key(SDL_Keycode sym) {
    // F11 has no case here and, being no symbol key either, gives no key press at all.
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_DELETE:
            return Key::delete_key;
        case SDLK_INSERT:
            return Key::insert;
        case SDLK_HOME:
            return Key::home;
        case SDLK_END:
            return Key::end;
        case SDLK_LEFT:
            return Key::left;
        case SDLK_RIGHT:
            return Key::right;
        case SDLK_UP:
            return Key::up;
        case SDLK_DOWN:
            return Key::down;
        case SDLK_PAGEUP:
            return Key::page_up;
        case SDLK_PAGEDOWN:
            return Key::page_down;
        case SDLK_F1:
            return Key::f1;
        case SDLK_F2:
            return Key::f2;
        case SDLK_F3:
            return Key::f3;
        case SDLK_F4:
            return Key::f4;
        case SDLK_F5:
            return Key::f5;
        case SDLK_F6:
            return Key::f6;
        case SDLK_F7:
            return Key::f7;
        case SDLK_F8:
            return Key::f8;
        case SDLK_F9:
            return Key::f9;
        case SDLK_F10:
            return Key::f10;
        case SDLK_F12:
            return Key::f12;
        case SDLK_PAUSE:
            return Key::break_key;
        case SDLK_SCROLLLOCK:
            return Key::scroll_lock;
        case SDLK_PRINTSCREEN:
            return Key::print_screen;
        default:
            return std::nullopt;
    }
}

// The keypad's keys as editing keys, as they act with Num Lock off.
std::optional<Key> keypad_editing_key(SDL_Keycode sym) {
    // Asked only while Num Lock is off; with it on, the keypad's digits arrive as text input.
    switch (sym) {
        case SDLK_KP_0:
            return Key::insert;
        case SDLK_KP_1:
            return Key::end;
        case SDLK_KP_2:
            return Key::down;
        case SDLK_KP_3:
            return Key::page_down;
        case SDLK_KP_4:
            return Key::left;
        case SDLK_KP_5:
            return Key::keypad_5;
        case SDLK_KP_6:
            return Key::right;
        case SDLK_KP_7:
            return Key::home;
        case SDLK_KP_8:
            return Key::up;
        case SDLK_KP_9:
            return Key::page_up;
        case SDLK_KP_PERIOD:
            return Key::delete_key;
        default:
            return std::nullopt;
    }
}

// Key symbols that stand for a letter, digit or punctuation mark of the layout.
bool is_symbol_key(SDL_Keycode sym) {
    // Printable ASCII without Space, which has a key of its own. Layout letters beyond ASCII, such
    // as é (0xE9), fail the test, so Ctrl with them gives nothing.
    return sym > ' ' && sym < 0x7F;
}

}  // namespace

Modifiers modifiers_from_sdl(Uint16 mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0};
}

std::optional<KeyPress> map_key_down(SDL_Keycode sym, Uint16 mod) {
    const Modifiers modifiers = modifiers_from_sdl(mod);
    // Comes before the AltGr test, so Enter or an arrow key still counts while AltGr is held.
    if (const auto key = editing_key(sym)) return KeyPress::pressed(*key, modifiers);
    if ((mod & KMOD_NUM) == 0) {
        if (const auto key = keypad_editing_key(sym)) return KeyPress::pressed(*key, modifiers);
    }
    // What a key types with AltGr, or with no Ctrl or Alt, comes from text input.
    if (has_altgr(mod) || !(modifiers.ctrl || modifiers.alt)) return std::nullopt;
    if (sym == SDLK_SPACE) return KeyPress::pressed(Key::space, modifiers);
    if (is_symbol_key(sym)) {
        char symbol = static_cast<char>(sym);
        // Symbols are kept in lower case; Shift is told by the modifiers alone.
        if (symbol >= 'A' && symbol <= 'Z') symbol = static_cast<char>(symbol - 'A' + 'a');
        return KeyPress::with_symbol(symbol, modifiers);
    }
    // Reached with Ctrl or left Alt held on a key that is no symbol, such as a keypad digit with
    // Num Lock on.
    return std::nullopt;
}

void map_text_input(std::string_view text, std::vector<KeyPress>& out) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8_step(text, at);
        // Steps over invalid bytes too, each such step giving one unmappable press; the loop ends
        // only if every step is at least one byte long.
        at += step.length;
        out.push_back(step.valid ? KeyPress::of_character(step.character) : KeyPress::unmappable());
    }
}

void SdlKeyMapper::map(const SDL_Event& event, std::vector<KeyPress>& out) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // A new key-down starts afresh, so a flag left by an earlier key whose text never came
            // cannot swallow this key's text.
            drop_next_text_ = false;
            if (const auto press = map_key_down(event.key.keysym.sym, event.key.keysym.mod)) {
                out.push_back(*press);
                // Only symbols and Space can be followed by text of their own: after Ctrl+A a text
                // event "a" is dropped, while after Enter or an arrow key the next text is kept.
                drop_next_text_ = press->key == Key::symbol || press->key == Key::space;
            }
            break;
        case SDL_KEYUP:
            // Text that comes after a release is not taken for the pressed key's, so it is kept.
            drop_next_text_ = false;
            break;
        case SDL_TEXTINPUT:
            if (!drop_next_text_) map_text_input(event.text.text, out);
            // One key-down drops at most one text event; the next one is mapped again.
            drop_next_text_ = false;
            break;
        default:
            break;
    }
}

}  // namespace zumplek
