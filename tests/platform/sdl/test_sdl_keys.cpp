// The desktop's keyboard events as the console's key presses: typed text converted to code
// page 437, editing keys and Ctrl/Alt combinations from key-down events, nothing twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.hpp"

namespace zumplek {
namespace {

// Builds SDL events by hand, runs them through an SdlKeyMapper and compares the key presses that
// come out. A stroke can arrive as a key-down, a text event and a key-up, and the tables fix which
// of them gives the press: text for ordinary characters, key-down for editing keys and for Ctrl or
// Alt combinations. The mapper carries state from one event to the next, since text that follows a
// key-down already turned into a press must be dropped. The order of events within a case
// therefore matters.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// SDL uses the same key member for both directions, so a key-down with its type changed is a
// complete key-up.
SDL_Event key_up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e = key_down(sym, mod);
    e.type = SDL_KEYUP;
    return e;
}

// Makes the event that carries typed characters as UTF-8. The text is copied into a fixed array
// inside the event, and anything longer would be cut, perhaps in the middle of a character. The
// longest text used here, "Fé漢", is only six bytes.
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // strncpy fills what the text leaves of the copied range with zeros, so a short text is
    // terminated.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Runs all events of a case through one mapper, because dropping a text depends on the key-down
// before it. The mapper is new for each call, so no case can affect another. Each call of map
// appends to the same list, and one event may add nothing, one press or several.
std::vector<KeyPress> map_all(const std::vector<SDL_Event>& events) {
    SdlKeyMapper mapper;
    std::vector<KeyPress> out;
    for (const SDL_Event& e : events) mapper.map(e, out);
    return out;
}

// The flags stand in the order Shift, Ctrl, Alt. NONE is written out where a modifier was held but
// must not be reported.
constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{true, false, false};
constexpr Modifiers CTRL{false, true, false};
constexpr Modifiers ALT{false, false, true};
constexpr Modifiers CTRL_SHIFT{true, true, false};

// The events go in and the presses must come out in the same order. The description is printed
// when the case fails.
struct KeyCase {
    const char* what;
    std::vector<SDL_Event> events;  // as SDL queues them for one key stroke (or a few)
    std::vector<KeyPress> expected;
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

// Comparing whole lists also catches a press given twice, the likely fault when one stroke brings
// both a key-down and a text.
TEST_P(KeyTable, MapsEvents) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(map_all(c.events), c.expected) << c.what;
}

// In the first case the key-down and the key-up of h add nothing and the text adds the one press.
// AltGr, seen as right Alt or as KMOD_MODE, must not count as Alt, or characters such as the
// backslash and @ could not be typed on layouts that need it. This holds with Ctrl too, as Windows
// reports AltGr as left Ctrl plus right Alt. With Num Lock on, the keypad digits wait for their
// text, so 7 gives "7" and not Home.
INSTANTIATE_TEST_SUITE_P(
    Typed, KeyTable,
    testing::Values(
        KeyCase{"a letter comes from text input only",
                {key_down(SDLK_h), text("h"), key_up(SDLK_h)},
                {KeyPress::typed('h')}},
        KeyCase{"Shift gives the capital through text",
                {key_down(SDLK_h, KMOD_LSHIFT), text("H")},
                {KeyPress::typed('H')}},
        KeyCase{"space is typed text", {key_down(SDLK_SPACE), text(" ")}, {KeyPress::typed(' ')}},
        KeyCase{"accents in code page 437",
                {text("é"), text("Ü"), text("á")},
                {KeyPress::typed(0x82), KeyPress::typed(0x9A), KeyPress::typed(0xA0)}},
        KeyCase{"ő and ű become ö and ü",
                {text("ő"), text("Ő"), text("ű"), text("Ű")},
                {KeyPress::typed(0x94, U'ő'), KeyPress::typed(0x99, U'Ő'),
                 KeyPress::typed(0x81, U'ű'), KeyPress::typed(0x9A, U'Ű')}},
        KeyCase{"a character code page 437 lacks", {text("漢")}, {KeyPress::unmappable()}},
        KeyCase{"a character whose only form is a control code's symbol (§ on German keys)",
                {text("§"), text("¶♪")},
                std::vector<KeyPress>(3, KeyPress::unmappable())},
        KeyCase{"an input method's text is one press per character",
                {text("Fé漢")},
                {KeyPress::typed('F'), KeyPress::typed(0x82), KeyPress::unmappable()}},
        KeyCase{"AltGr types through text, with or without KMOD_MODE",
                {key_down(SDLK_q, KMOD_RALT), text("\\"), key_down(SDLK_v, KMOD_MODE), text("@")},
                {KeyPress::typed('\\'), KeyPress::typed('@')}},
        KeyCase{"Ctrl+AltGr is still AltGr",
                {key_down(SDLK_q, KMOD_LCTRL | KMOD_RALT), text("\\")},
                {KeyPress::typed('\\')}},
        KeyCase{
            "keypad digits with Num Lock on come as text",
            {key_down(SDLK_KP_7, KMOD_NUM), text("7"), key_down(SDLK_KP_5, KMOD_NUM), text("5")},
            {KeyPress::typed('7'), KeyPress::typed('5')}}));

// These keys have no character to wait for, so the key-down itself gives the press and no text
// event is needed. F11 is swallowed: four key-downs give three presses. With Num Lock off the
// keypad stands for the editing keys, 7 for Home and 0 for Insert, while 5 has a key value of its
// own. Keypad Enter is Enter whatever Num Lock says. Home with AltGr must carry no modifier.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    testing::Values(
        KeyCase{"editing keys",
                {key_down(SDLK_RETURN), key_down(SDLK_KP_ENTER), key_down(SDLK_ESCAPE),
                 key_down(SDLK_BACKSPACE), key_down(SDLK_TAB), key_down(SDLK_DELETE),
                 key_down(SDLK_INSERT), key_down(SDLK_HOME), key_down(SDLK_END)},
                {KeyPress::pressed(Key::enter), KeyPress::pressed(Key::enter),
                 KeyPress::pressed(Key::escape), KeyPress::pressed(Key::backspace),
                 KeyPress::pressed(Key::tab), KeyPress::pressed(Key::delete_key),
                 KeyPress::pressed(Key::insert), KeyPress::pressed(Key::home),
                 KeyPress::pressed(Key::end)}},
        KeyCase{"arrows and pages",
                {key_down(SDLK_LEFT), key_down(SDLK_RIGHT), key_down(SDLK_UP), key_down(SDLK_DOWN),
                 key_down(SDLK_PAGEUP), key_down(SDLK_PAGEDOWN)},
                {KeyPress::pressed(Key::left), KeyPress::pressed(Key::right),
                 KeyPress::pressed(Key::up), KeyPress::pressed(Key::down),
                 KeyPress::pressed(Key::page_up), KeyPress::pressed(Key::page_down)}},
        KeyCase{
            "function keys, F11 not delivered",
            {key_down(SDLK_F1), key_down(SDLK_F10), key_down(SDLK_F11), key_down(SDLK_F12)},
            {KeyPress::pressed(Key::f1), KeyPress::pressed(Key::f10), KeyPress::pressed(Key::f12)}},
        KeyCase{"Pause, Scroll Lock, Print Screen",
                {key_down(SDLK_PAUSE), key_down(SDLK_SCROLLLOCK), key_down(SDLK_PRINTSCREEN)},
                {KeyPress::pressed(Key::break_key), KeyPress::pressed(Key::scroll_lock),
                 KeyPress::pressed(Key::print_screen)}},
        KeyCase{"Ctrl+Pause is the break key with Ctrl",
                {key_down(SDLK_PAUSE, KMOD_RCTRL)},
                {KeyPress::pressed(Key::break_key, CTRL)}},
        KeyCase{"modifiers with editing keys: Ctrl+Left, Shift+Tab, Ctrl+Enter",
                {key_down(SDLK_LEFT, KMOD_LCTRL), key_down(SDLK_TAB, KMOD_RSHIFT),
                 key_down(SDLK_RETURN, KMOD_LCTRL)},
                {KeyPress::pressed(Key::left, CTRL), KeyPress::pressed(Key::tab, SHIFT),
                 KeyPress::pressed(Key::enter, CTRL)}},
        KeyCase{"AltGr with an editing key is not Alt",
                {key_down(SDLK_HOME, KMOD_RALT)},
                {KeyPress::pressed(Key::home, NONE)}},
        KeyCase{"keypad with Num Lock off gives the editing keys and keypad 5",
                {key_down(SDLK_KP_7), key_down(SDLK_KP_8), key_down(SDLK_KP_9), key_down(SDLK_KP_4),
                 key_down(SDLK_KP_5), key_down(SDLK_KP_6), key_down(SDLK_KP_1), key_down(SDLK_KP_2),
                 key_down(SDLK_KP_3), key_down(SDLK_KP_0), key_down(SDLK_KP_PERIOD)},
                {KeyPress::pressed(Key::home), KeyPress::pressed(Key::up),
                 KeyPress::pressed(Key::page_up), KeyPress::pressed(Key::left),
                 KeyPress::pressed(Key::keypad_5), KeyPress::pressed(Key::right),
                 KeyPress::pressed(Key::end), KeyPress::pressed(Key::down),
                 KeyPress::pressed(Key::page_down), KeyPress::pressed(Key::insert),
                 KeyPress::pressed(Key::delete_key)}},
        KeyCase{"keypad Enter with Num Lock on",
                {key_down(SDLK_KP_ENTER, KMOD_NUM)},
                {KeyPress::pressed(Key::enter)}}));

// Here the key-down gives the press, with the symbol of the unshifted key: Ctrl+Shift+A is a
// lower-case "a" with both flags. Some systems send the character as text as well, and that text
// must vanish, so Alt+X followed by "x" is one press. The suppression must not last: after Ctrl+C
// is released, a plain x and its text give a typed "x". Two key-downs in a row are a repeated key
// and give two presses. Keycode 0xE9 is é, outside ASCII, so its key-down gives nothing and its
// text is kept.
INSTANTIATE_TEST_SUITE_P(
    CtrlAndAlt, KeyTable,
    testing::Values(KeyCase{"Ctrl+C is the symbol c with Ctrl",
                            {key_down(SDLK_c, KMOD_LCTRL)},
                            {KeyPress::with_symbol('c', CTRL)}},
                    KeyCase{"right Ctrl counts as Ctrl",
                            {key_down(SDLK_z, KMOD_RCTRL)},
                            {KeyPress::with_symbol('z', CTRL)}},
                    KeyCase{"Ctrl+Shift+letter stays lower case",
                            {key_down(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT)},
                            {KeyPress::with_symbol('a', CTRL_SHIFT)}},
                    KeyCase{"Ctrl+digit and Ctrl+punctuation",
                            {key_down(SDLK_2, KMOD_LCTRL), key_down(SDLK_BACKSLASH, KMOD_LCTRL),
                             key_down(SDLK_RIGHTBRACKET, KMOD_LCTRL)},
                            {KeyPress::with_symbol('2', CTRL), KeyPress::with_symbol('\\', CTRL),
                             KeyPress::with_symbol(']', CTRL)}},
                    KeyCase{"Alt+X is the symbol x with Alt; the text it also gives is dropped",
                            {key_down(SDLK_x, KMOD_LALT), text("x"), key_up(SDLK_x, KMOD_LALT)},
                            {KeyPress::with_symbol('x', ALT)}},
                    KeyCase{"Alt+digit and Alt+minus",
                            {key_down(SDLK_1, KMOD_LALT), text("1"),
                             key_down(SDLK_MINUS, KMOD_LALT), text("-")},
                            {KeyPress::with_symbol('1', ALT), KeyPress::with_symbol('-', ALT)}},
                    KeyCase{"Ctrl+punctuation whose text comes too is given once",
                            {key_down(SDLK_MINUS, KMOD_LCTRL), text("-")},
                            {KeyPress::with_symbol('-', CTRL)}},
                    KeyCase{"a repeated Ctrl key is pressed again each time",
                            {key_down(SDLK_b, KMOD_LCTRL), key_down(SDLK_b, KMOD_LCTRL)},
                            {KeyPress::with_symbol('b', CTRL), KeyPress::with_symbol('b', CTRL)}},
                    KeyCase{"Ctrl+Space is the space key with Ctrl",
                            {key_down(SDLK_SPACE, KMOD_LCTRL)},
                            {KeyPress::pressed(Key::space, CTRL)}},
                    KeyCase{"text after a Ctrl key's release is typed again",
                            {key_down(SDLK_c, KMOD_LCTRL), key_up(SDLK_c, KMOD_LCTRL),
                             key_down(SDLK_x), text("x")},
                            {KeyPress::with_symbol('c', CTRL), KeyPress::typed('x')}},
                    KeyCase{"a key with no ASCII symbol under Ctrl is left to text",
                            {key_down(0xE9, KMOD_LCTRL), text("é")},
                            {KeyPress::typed(0x82)}},
                    KeyCase{"Shift alone with a letter types it",
                            {key_down(SDLK_k, KMOD_RSHIFT), text("K")},
                            {KeyPress::typed('K')}}));

// An unrelated event can arrive between a key-down and its text, as when the mouse moves during
// the stroke. This uses one mapper directly, because the point is what it still remembers after
// that event.
TEST(KeyMapper, IgnoresEventsThatAreNotKeys) {
    SdlKeyMapper mapper;
    std::vector<KeyPress> out;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Alt+X gives its press here and leaves the mapper expecting a text to drop.
    mapper.map(key_down(SDLK_x, KMOD_LALT), out);
    mapper.map(motion, out);  // does not end the key stroke: its text is still dropped
    mapper.map(text("x"), out);
    // One press only: if the motion had reset the mapper, a typed "x" would follow it.
    EXPECT_EQ(out, std::vector<KeyPress>{KeyPress::with_symbol('x', ALT)});
}

// Bad text from the desktop gives an unmappable press and no error. The byte 0xFF never occurs in
// UTF-8, and the "a" before it must still come through.
TEST(KeyMapper, InvalidUtf8IsUnmappable) {
    std::vector<KeyPress> out;
    // Called without a mapper, so this checks only the conversion of text and not the dropping of
    // text after a key-down.
    map_text_input("a\xFF", out);
    EXPECT_EQ(out, (std::vector<KeyPress>{KeyPress::typed('a'), KeyPress::unmappable()}));
}

}  // namespace
}  // namespace zumplek
