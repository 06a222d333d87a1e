// Any sequence of keys, typed in any bursts, through line input. Each input is played twice
// on the same keys:
//  - through read_line, the way the program reads a line, on one screen that scrolls on;
//  - through edit_line alone, each edit on a fresh screen with the prompt mark at row 1, so
//    that the line can be read back from the cells once Enter (or a break) has shown it whole.
// Promises checked:
//  - nothing crashes, and the cursor is always on the screen (row 1..25, column 1..41), on a
//    cell (column 1..40) whenever the editor waits with its mark shown;
//  - the line, as the editor returns it and as it is shown, is never longer than 255;
//  - the line as shown is the editor's line: the cells from the one after the prompt mark,
//    read through the font, hold the line, and only blanks follow. A blank at the end of the
//    line looks like an empty cell, so the two agree up to trailing blanks;
//  - read_line delivers the conversion of that line, or shows "Redo from start" and edits
//    again when the line holds no one text, or ends with the break.
// Code 255 draws exactly as a blank does, so no reading of the screen could tell it from one:
// the fuzzer never types it (that byte stands for code 0, which the editor ignores).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console_errors.hpp"
#include "console/line_conversion.hpp"
#include "console/line_editor.hpp"
#include "console/line_input.hpp"
#include "console/line_keys.hpp"
#include "fuzz_check.hpp"
#include "support/screen_text.hpp"

namespace zumplek {
namespace {

using fuzz::broken;
using fuzz::check;

void check_cursor(const ScreenState& screen, bool mark_shown) {
    check(screen.cursor_row >= 1 && screen.cursor_row <= TEXT_ROWS, "cursor row within 1..25");
    check(screen.cursor_column >= 1 && screen.cursor_column <= TEXT_COLUMNS + 1,
          "cursor column within 1..41");
    if (mark_shown) check(screen.cursor_column <= TEXT_COLUMNS, "the cursor mark is on a cell");
}

struct FuzzKey {
    KeyPress key;
    bool waits;  // the pupil types it after the editor has caught up (a new burst)
};

constexpr char SYMBOLS[] = "abcdefghijklmnopqrstuvwxyz0123456789-=[]\\;',./`^_2";

// Two bytes a key: the first picks the kind, the modifiers and whether a new burst begins.
std::vector<FuzzKey> decode_keys(const std::uint8_t* data, std::size_t size) {
    std::vector<FuzzKey> keys;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const std::uint8_t how = data[at];
        const std::uint8_t what = data[at + 1];
        const Modifiers modifiers{
            .shift = (how & 4) != 0, .ctrl = (how & 8) != 0, .alt = (how & 16) != 0};
        KeyPress key;
        switch (how & 3) {
            case 0:
                key = KeyPress::typed(what == 255 ? 0 : what);
                break;
            case 1:  // Key::enter .. Key::keypad_5
                key = KeyPress::pressed(
                    static_cast<Key>(1 + what % static_cast<int>(Key::keypad_5)), modifiers);
                break;
            case 2:
                key = KeyPress::with_symbol(SYMBOLS[what % (sizeof SYMBOLS - 1)], modifiers);
                break;
            default:
                key = KeyPress::unmappable();
                break;
        }
        keys.push_back({key, (how & 0x80) != 0});
    }
    return keys;
}

struct OutOfKeys {};

// The fuzzed keys in their bursts; checks the cursor at every read and every bell.
class FuzzKeys final : public KeySource, public Bell {
public:
    FuzzKeys(const std::vector<FuzzKey>& keys, const ScreenState*& screen)
        : keys_(keys), screen_(screen) {}

    bool key_waiting() override { return next_ < keys_.size() && !keys_[next_].waits; }
    KeyPress next_key() override {
        check_cursor(*screen_, !key_waiting());
        if (next_ == keys_.size()) throw OutOfKeys{};
        return keys_[next_++].key;
    }
    void discard_waiting() override {
        while (key_waiting()) ++next_;
    }
    void ring() override { check_cursor(*screen_, false); }

private:
    const std::vector<FuzzKey>& keys_;
    const ScreenState*& screen_;
    std::size_t next_ = 0;
};

// What one read_line call came to: a text, a break, or the keys ran out.
struct Outcome {
    enum class Kind { delivered, broke, out_of_keys } kind;
    Text text;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::vector<Outcome> through_read_line(const std::vector<FuzzKey>& keys) {
    ScreenState screen;
    const ScreenState* shown = &screen;
    FuzzKeys source(keys, shown);
    std::vector<Outcome> outcomes;
    for (;;) {
        try {
            Text text = read_line(screen, source, source, Text{});
            check(text.size() <= MAX_LINE_LENGTH, "read_line delivers at most 255 characters");
            outcomes.push_back({Outcome::Kind::delivered, std::move(text)});
        } catch (const BreakRequested&) {
            outcomes.push_back({Outcome::Kind::broke, {}});
        } catch (const OutOfKeys&) {
            outcomes.push_back({Outcome::Kind::out_of_keys, {}});
            return outcomes;
        }
        check_cursor(screen, false);
        end_line(screen);  // where the program prints after a break
    }
}

// The line as the screen shows it from the cell after the prompt mark at row 1, column 1,
// trailing blanks dropped; every cell after the first 255 must be blank.
std::string shown_line(const ScreenState& screen) {
    std::string cells;
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        for (int column = row == 1 ? 3 : 1; column <= TEXT_COLUMNS; ++column) {
            if (cells.size() == MAX_LINE_LENGTH && testing::cell_code(screen, row, column) != ' ')
                broken("nothing is shown past the 255th character of the line");
            if (cells.size() < MAX_LINE_LENGTH)
                cells += static_cast<char>(testing::cell_code(screen, row, column));
        }
    }
    cells.erase(cells.find_last_not_of(' ') + 1);
    return cells;
}

std::string without_trailing_blanks(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::vector<Outcome> through_edit_line(const std::vector<FuzzKey>& keys) {
    const ScreenState* current = nullptr;
    FuzzKeys source(keys, current);
    std::vector<Outcome> outcomes;
    for (;;) {
        ScreenState screen;
        current = &screen;
        put_char(screen, '?');
        put_char(screen, ' ');
        try {
            const std::string line = edit_line(screen, source, source).bytes;
            check(line.size() <= MAX_LINE_LENGTH, "the line is at most 255 characters");
            check(shown_line(screen) == without_trailing_blanks(line),
                  "the screen shows the editor's line");
            if (std::optional<Text> text = convert_line(line)) {
                outcomes.push_back({Outcome::Kind::delivered, std::move(*text)});
            }
        } catch (const BreakRequested&) {
            shown_line(screen);
            outcomes.push_back({Outcome::Kind::broke, {}});
        } catch (const OutOfKeys&) {
            outcomes.push_back({Outcome::Kind::out_of_keys, {}});
            return outcomes;
        }
        check_cursor(screen, false);
    }
}

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    const std::vector<FuzzKey> keys = decode_keys(data, size);
    const std::vector<Outcome> read = through_read_line(keys);
    const std::vector<Outcome> edited = through_edit_line(keys);
    check(read == edited, "read_line delivers the conversion of the line as shown");
    return 0;
}
