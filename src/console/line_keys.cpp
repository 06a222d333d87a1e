/*
 * Turns one key press into an editing action, with a character code when the action enters one.
 * Line_key splits presses by kind: delivered characters go to typed_character, symbol keys to
 * symbol_key, and the rest to named_key. All three hand control codes to control_code_key, so a
 * Ctrl combination, a named key and a control byte with the same code act alike. Insert_effect is
 * a second lookup, made on the resulting action. No state is kept between presses.
 */
#include "console/line_keys.hpp"

namespace zumplek {

namespace {

constexpr LineKey act(LineAction action) {
    return {action, 0, 0};
}
// The typed form starts as the table's Unicode character for the code, so an entered key has one
// even when the press carries none; line_key replaces it when the press does.
constexpr LineKey enter(std::uint8_t code) {
    return {LineAction::enter_character, code, CP437_TO_UNICODE[code]};
}

constexpr std::uint8_t CONTROL_ENTER = 13;
constexpr std::uint8_t CONTROL_BACKSPACE = 8;
constexpr std::uint8_t CONTROL_TAB = 9;
constexpr std::uint8_t CONTROL_LINE_FEED = 10;
constexpr std::uint8_t CONTROL_ESCAPE = 27;
constexpr std::uint8_t DELETE_CHARACTER = 127;  // what Ctrl+Backspace types

// The enhanced keyboard reported its grey keys with the character 224 (and some with 240), so
// a key delivering either was taken as a grey key, and the editor ignores 253: these three
// characters can never be typed.
constexpr bool never_entered(std::uint8_t code) {
    return code == 224 || code == 240 || code == 253;
}

LineKey typed_character(std::uint8_t code) {
    if (code == 0) return act(LineAction::ignore);
    // Must come before enter: code 13 has to end the input and code 8 to erase, not go in as
    // symbols. Some low codes, such as 1, still come back as characters.
    if (code < 32) return control_code_key(code);
    if (never_entered(code)) return act(LineAction::ignore);
    return enter(code);
}

// Ctrl or Alt held with a key that types a letter, digit or punctuation mark alone.
LineKey symbol_key(char symbol, const Modifiers& modifiers) {
    // Just lower-case letters match, so an upper-case symbol ends as ignore under Alt and under
    // Ctrl alike.
    const bool letter = symbol >= 'a' && symbol <= 'z';
    const bool digit = symbol >= '0' && symbol <= '9';
    // Alt is tested before Ctrl, so with both held no control code is made.
    if (modifiers.alt) {
        return (letter || digit || symbol == '-' || symbol == '=') ? act(LineAction::refuse)
                                                                   : act(LineAction::ignore);
    }
    if (!modifiers.ctrl) return act(LineAction::ignore);
    // The letter's place in the alphabet is its control code: c gives 3, which breaks, and m gives
    // 13, which ends the input as Enter does.
    if (letter) return control_code_key(static_cast<std::uint8_t>(symbol - 'a' + 1));
    switch (symbol) {
        case '[':
            return control_code_key(27);
        case '\\':
            return control_code_key(28);
        case ']':
            return control_code_key(29);
        case '^':
        case '6':
            return control_code_key(30);  // Ctrl+^ is Ctrl+6 where ^ is shifted 6
        case '_':
        case '-':
            return control_code_key(31);  // Ctrl+_ is Ctrl+- where _ is shifted -
        case '2':
            return act(LineAction::refuse);
        default:
            return act(LineAction::ignore);
    }
}

LineKey function_key(const Modifiers& modifiers) {
    const bool modified = modifiers.shift || modifiers.ctrl || modifiers.alt;
    return act(modified ? LineAction::refuse : LineAction::nothing);
}

// A key that types no character. Alt with an editing key gives nothing on the PC.
LineKey named_key(Key key, const Modifiers& modifiers) {
    // Relies on f1 to f12 being consecutive in Key. It stands before the Alt test because Alt with
    // a function key is refused, while Alt with the other named keys is ignored.
    if (key >= Key::f1 && key <= Key::f12) return function_key(modifiers);
    const bool ctrl = modifiers.ctrl;
    if (modifiers.alt) return act(LineAction::ignore);
    switch (key) {
        case Key::enter:
            // Ctrl+Enter becomes code 10, which just switches insert mode off; plain Enter becomes
            // 13 and ends the input.
            return control_code_key(ctrl ? CONTROL_LINE_FEED : CONTROL_ENTER);
        case Key::backspace:
            // Code 127 is entered directly, since control_code_key ignores codes above 31.
            return ctrl ? enter(DELETE_CHARACTER) : control_code_key(CONTROL_BACKSPACE);
        case Key::tab:
            // Shift is tested first, so Ctrl+Shift+Tab is refused, not ignored.
            if (modifiers.shift) return act(LineAction::refuse);
            return ctrl ? act(LineAction::ignore) : control_code_key(CONTROL_TAB);
        case Key::escape:
            return control_code_key(CONTROL_ESCAPE);
        case Key::space:
            return enter(' ');
        case Key::delete_key:
            return act(ctrl ? LineAction::ignore : LineAction::delete_character);
        case Key::insert:
            return act(ctrl ? LineAction::ignore : LineAction::toggle_insert);
        case Key::home:
            return act(ctrl ? LineAction::refuse : LineAction::home);
        case Key::end:
            return act(ctrl ? LineAction::delete_to_end : LineAction::end);
        case Key::left:
            return act(ctrl ? LineAction::word_left : LineAction::left);
        case Key::right:
            return act(ctrl ? LineAction::word_right : LineAction::right);
        case Key::up:
        case Key::down:
            return act(ctrl ? LineAction::ignore : LineAction::refuse);
        case Key::page_up:
        case Key::page_down:
            return act(LineAction::refuse);
        case Key::break_key:
        case Key::scroll_lock:
            return act(ctrl ? LineAction::break_input : LineAction::ignore);
        case Key::print_screen:
            return act(ctrl ? LineAction::refuse : LineAction::ignore);
        default:
            return act(LineAction::ignore);  // keypad 5 and the like
    }
}

}  // namespace

// The cases cover 1 to 31 completely, so the default is reached just by 0 and by codes from 32 up.
// The first group has no editing meaning and enters the code itself as a character.
LineKey control_code_key(std::uint8_t code) {
    switch (code) {
        case 1:
        case 4:
        case 15:
        case 16:
        case 17:
        case 19:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return enter(code);
        case 2:
            return act(LineAction::word_left);
        case 3:
            return act(LineAction::break_input);
        case 5:
            return act(LineAction::delete_to_end);
        case 6:
            return act(LineAction::word_right);
        case 8:
            return act(LineAction::backspace);
        case 9:
            return act(LineAction::tab);
        case 10:
            return act(LineAction::insert_off);
        case 11:
            return act(LineAction::home);
        case 13:
            return act(LineAction::end_input);
        case 14:
            return act(LineAction::end);
        case 18:
            return act(LineAction::toggle_insert);
        case 20:
            return act(LineAction::nothing);
        case 21:
        case 27:
            return act(LineAction::clear_line);
        case 28:
            return act(LineAction::right);
        case 29:
            return act(LineAction::left);
        case 7:
        case 12:
        case 30:
        case 31:
            return act(LineAction::refuse);
        default:
            return act(LineAction::ignore);
    }
}

LineKey line_key(const KeyPress& key) {
    switch (key.kind) {
        case KeyPress::Kind::character: {
            LineKey line = typed_character(key.character);
            // The code alone loses what was typed: ő arrives with the code of ö, and enter has
            // filled in ö, so the press's own character replaces it. Zero means the press brought
            // none, and an action that enters nothing keeps its zero.
            if (line.action == LineAction::enter_character && key.as_typed != 0) {
                line.as_typed = key.as_typed;
            }
            return line;
        }
        case KeyPress::Kind::no_form:
            return act(LineAction::refuse);
        case KeyPress::Kind::key:
            break;
    }
    if (key.key == Key::symbol) return symbol_key(key.symbol, key.modifiers);
    return named_key(key.key, key.modifiers);
}

// Moving, clearing, ending and breaking switch insert mode off; entering, erasing single
// characters, tab and refused keys leave it as it is. An action added to the enum without a case
// here falls to unchanged.
InsertEffect insert_effect(LineAction action) {
    switch (action) {
        case LineAction::end_input:
        case LineAction::left:
        case LineAction::right:
        case LineAction::home:
        case LineAction::end:
        case LineAction::word_left:
        case LineAction::word_right:
        case LineAction::delete_to_end:
        case LineAction::clear_line:
        case LineAction::insert_off:
        case LineAction::break_input:
            return InsertEffect::off;
        case LineAction::toggle_insert:
            return InsertEffect::toggled;
        default:
            return InsertEffect::unchanged;
    }
}

}  // namespace zumplek
