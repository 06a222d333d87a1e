// The browser's keydown events as key presses: the same presses the native window gives for the
// same keys, whatever the keyboard layout.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/web/web_keys.hpp"

namespace zumplek {
namespace {

constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{true, false, false};
constexpr Modifiers CTRL{false, true, false};
constexpr Modifiers ALT{false, false, true};

struct Case {
    const char* key;
    Modifiers modifiers;
    bool altgr;
    std::optional<KeyPress> expected;
};

TEST(WebKeys, MapKeydownsAsTheNativeWindowDoes) {
    const std::vector<Case> cases = {
        // Characters from the event's key, in code page 437 (the Hungarian ones mapped) and
        // as typed.
        {"a", NONE, false, KeyPress::typed('a')},
        {"K", SHIFT, false, KeyPress::typed('K')},
        {" ", NONE, false, KeyPress::typed(' ')},
        {"é", NONE, false, KeyPress::typed(0x82, U'é')},
        {"ő", NONE, false, KeyPress::typed(0x94, U'ő')},
        {"Ű", SHIFT, false, KeyPress::typed(0x9A, U'Ű')},
        // AltGr types characters, even where it is reported as Ctrl+Alt.
        {"@", Modifiers{false, true, true}, true, KeyPress::typed('@')},
        // No form in code page 437, or only a control code's symbol: refused.
        {"€", NONE, false, KeyPress::unmappable()},
        {"§", NONE, false, KeyPress::unmappable()},
        // Named keys with their modifiers; the keypad with Num Lock off names them too.
        {"Enter", NONE, false, KeyPress::pressed(Key::enter)},
        {"Tab", SHIFT, false, KeyPress::pressed(Key::tab, SHIFT)},
        {"ArrowLeft", CTRL, false, KeyPress::pressed(Key::left, CTRL)},
        {"Home", NONE, false, KeyPress::pressed(Key::home)},
        {"Clear", NONE, false, KeyPress::pressed(Key::keypad_5)},
        {"F12", NONE, false, KeyPress::pressed(Key::f12)},
        {"Pause", CTRL, false, KeyPress::pressed(Key::break_key, CTRL)},
        {"Cancel", CTRL, false, KeyPress::pressed(Key::break_key, CTRL)},
        {"Escape", NONE, false, KeyPress::pressed(Key::escape)},
        // Ctrl and Alt with a letter, digit or mark of the layout: the key, lower case; none
        // where the layout's character is not ASCII, as the native window gives none.
        {"c", CTRL, false, KeyPress::with_symbol('c', CTRL)},
        {"C", Modifiers{true, true, false}, false,
         KeyPress::with_symbol('c', Modifiers{true, true, false})},
        {"x", ALT, false, KeyPress::with_symbol('x', ALT)},
        {"z", CTRL, false, KeyPress::with_symbol('z', CTRL)},
        {"ö", CTRL, false, std::nullopt},
        {" ", CTRL, false, KeyPress::pressed(Key::space, CTRL)},
        // Nothing for the console: modifiers alone, dead keys, F11 (full screen), unknown names.
        {"Shift", SHIFT, false, std::nullopt},
        {"Dead", NONE, false, std::nullopt},
        {"F11", NONE, false, std::nullopt},
        {"", NONE, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = map_web_key(WebKeyEvent{c.key, c.modifiers, c.altgr});
        EXPECT_EQ(got, c.expected) << "key " << c.key;
    }
}

TEST(WebKeys, TextWithoutKeydownGivesOnePressPerCharacter) {
    std::vector<KeyPress> keys;
    map_web_text("Győző §€", keys);
    const std::vector<KeyPress> expected = {
        KeyPress::typed('G'),   KeyPress::typed('y'),        KeyPress::typed(0x94, U'ő'),
        KeyPress::typed('z'),   KeyPress::typed(0x94, U'ő'), KeyPress::typed(' '),
        KeyPress::unmappable(), KeyPress::unmappable(),
    };
    EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace zumplek
