#include "console/line_editor.hpp"

#include <algorithm>
#include <string_view>

#include "console/console_errors.hpp"
#include "console/line_keys.hpp"

namespace zumplek {

namespace {

constexpr int PAST_LAST_COLUMN = TEXT_COLUMNS + 1;
constexpr std::size_t TAB_WIDTH = 8;

constexpr bool is_word_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

class LineEditor {
public:
    LineEditor(ScreenState& screen, KeySource& keys, Bell& bell, BreakKeys break_keys)
        : screen_(screen), keys_(keys), bell_(bell), break_keys_(break_keys) {
        line_.reserve(MAX_LINE_LENGTH);
        typed_.reserve(MAX_LINE_LENGTH);
        batch_.reserve(MAX_BATCH_LENGTH);
        batch_typed_.reserve(MAX_BATCH_LENGTH);
    }

    EditedLine run() {
        settle_cursor();
        while (!done_) {
            const bool waiting = keys_.key_waiting();
            if (!waiting && !batch_.empty()) flush_batch();
            LineKey key = line_key(waiting ? keys_.next_key() : await_key());
            // Under the classroom lock the break keys do nothing at all, as ignored keys do.
            if (key.action == LineAction::break_input && break_keys_ == BreakKeys::ignored) {
                key.action = LineAction::ignore;
            }
            act(key);
        }
        return {std::move(line_), std::move(typed_)};
    }

private:
    // Waits for a key with the cursor mark shown at the insertion point.
    KeyPress await_key() {
        const CursorShape shape =
            insert_mode_ ? CursorShape::lower_half_block : CursorShape::full_block;
        toggle_cursor_mark(screen_, shape);
        KeyPress key;
        try {
            key = keys_.next_key();
        } catch (...) {
            toggle_cursor_mark(screen_, shape);
            throw;
        }
        toggle_cursor_mark(screen_, shape);
        return key;
    }

    void act(const LineKey& key) {
        if (key.action == LineAction::ignore) return;
        if (key.action == LineAction::enter_character) {
            if (batch_.size() == MAX_BATCH_LENGTH) flush_batch();
            batch_.push_back(static_cast<char>(key.character));
            batch_typed_.push_back(key.as_typed);
            return;
        }
        flush_batch();
        switch (insert_effect(key.action)) {
            case InsertEffect::off:
                insert_mode_ = false;
                break;
            case InsertEffect::toggled:
                insert_mode_ = !insert_mode_;
                break;
            case InsertEffect::unchanged:
                break;
        }
        do_action(key.action);
        if (!done_) settle_cursor();
    }

    void do_action(LineAction action) {
        switch (action) {
            case LineAction::end_input:
                finish();
                break;
            case LineAction::backspace:
                backspace();
                break;
            case LineAction::delete_character:
                if (point_ < line_.size()) erase(point_, 1);
                break;
            case LineAction::left:
                if (point_ > 0) move_to(point_ - 1);
                break;
            case LineAction::right:
                if (point_ < line_.size()) {
                    move_to(point_ + 1);
                } else {
                    insert_batch(" ", U" ");
                }
                break;
            case LineAction::home:
                move_to(0);
                break;
            case LineAction::end:
                move_to(line_.size());
                break;
            case LineAction::word_left:
                move_to(word_start_before(point_));
                break;
            case LineAction::word_right:
                move_to(next_word_start(point_));
                break;
            case LineAction::delete_to_end:
                erase(point_, line_.size() - point_);
                break;
            case LineAction::clear_line:
                move_to(0);
                erase(0, line_.size());
                break;
            case LineAction::tab: {
                const std::size_t blanks = TAB_WIDTH - point_ % TAB_WIDTH;
                insert_batch(std::string(blanks, ' '), std::u32string(blanks, U' '));
            } break;
            case LineAction::refuse:
                bell_.ring();
                break;
            case LineAction::break_input:
                break_line();
                break;
            case LineAction::toggle_insert:
            case LineAction::insert_off:
            case LineAction::nothing:
            case LineAction::enter_character:
            case LineAction::ignore:
                break;
        }
    }

    void flush_batch() {
        if (batch_.empty()) return;
        insert_batch(batch_, batch_typed_);
        batch_.clear();
        batch_typed_.clear();
    }

    // Puts characters into the line at the insertion point, by the mode, all or none; `typed`
    // holds what was typed for each of them.
    void insert_batch(std::string_view chars, std::u32string_view typed) {
        const std::size_t length = line_.size();
        const std::size_t new_length =
            insert_mode_ ? length + chars.size() : std::max(length, point_ + chars.size());
        if (new_length > MAX_LINE_LENGTH) {
            bell_.ring();
            return;
        }
        if (insert_mode_) {
            line_.insert(point_, chars);
            typed_.insert(point_, typed);
        } else {
            line_.replace(point_, std::min(chars.size(), length - point_), chars);
            typed_.replace(point_, std::min(typed.size(), length - point_), typed);
        }
        const std::size_t from = point_;
        point_ += chars.size();
        redraw(from, length);
    }

    void backspace() {
        if (line_.empty()) return;
        if (point_ > 0) move_to(point_ - 1);
        erase(point_, 1);
    }

    // Deletes `count` characters at `at` (the insertion point's cell is the cursor's).
    void erase(std::size_t at, std::size_t count) {
        if (count == 0) return;
        const std::size_t length = line_.size();
        line_.erase(at, count);
        typed_.erase(at, count);
        redraw(at, length);
    }

    // The display update, with the cursor in the cell of `from`, the first changed position:
    // the line from there to its end, blanks over what a shorter line lost, and the cursor
    // back to the insertion point.
    void redraw(std::size_t from, std::size_t old_length) {
        const std::size_t length = line_.size();
        for (std::size_t i = from; i < length; ++i) put_at_cursor(line_[i]);
        const std::size_t blanks = old_length > length ? old_length - length : 0;
        for (std::size_t i = 0; i < blanks; ++i) put_at_cursor(' ');
        step_back(length + blanks - point_);
        settle_cursor();
    }

    // Moves the insertion point and the cursor; a forward move writes what it passes again.
    void move_to(std::size_t target) {
        if (target < point_) {
            step_back(point_ - target);
        } else {
            for (std::size_t i = point_; i < target; ++i) put_at_cursor(line_[i]);
        }
        point_ = target;
    }

    // The pending wrap: a cursor that came to rest past column 40 goes to column 1 of the
    // next row (scrolling when needed), by writing the character under it there.
    void settle_cursor() {
        if (screen_.cursor_column != PAST_LAST_COLUMN) return;
        put_at_cursor(point_ < line_.size() ? line_[point_] : ' ');
        step_back(1);
    }

    // Enter: the whole line is shown, then the cursor returns to the insertion point.
    void finish() {
        const int row = screen_.cursor_row;
        const int column = screen_.cursor_column;
        for (std::size_t i = point_; i < line_.size(); ++i) put_at_cursor(line_[i]);
        screen_.cursor_row = row;
        screen_.cursor_column = column;
        done_ = true;
    }

    [[noreturn]] void break_line() {
        move_to(line_.size());
        keys_.discard_waiting();
        throw BreakRequested{};
    }

    // Moving the cursor back draws nothing: from column 1 it goes to column 40 of the row above.
    void step_back(std::size_t cells) {
        for (; cells > 0; --cells) {
            if (screen_.cursor_column > 1) {
                --screen_.cursor_column;
            } else if (screen_.cursor_row > 1) {
                --screen_.cursor_row;
                screen_.cursor_column = TEXT_COLUMNS;
            }
        }
    }

    void put_at_cursor(char c) { put_char(screen_, static_cast<std::uint8_t>(c)); }

    std::size_t word_start_before(std::size_t at) const {
        while (at > 0 && !is_word_character(line_[at - 1])) --at;
        while (at > 0 && is_word_character(line_[at - 1])) --at;
        return at;
    }

    std::size_t next_word_start(std::size_t at) const {
        while (at < line_.size() && is_word_character(line_[at])) ++at;
        while (at < line_.size() && !is_word_character(line_[at])) ++at;
        return at;
    }

    ScreenState& screen_;
    KeySource& keys_;
    Bell& bell_;
    BreakKeys break_keys_;
    std::string line_;
    std::u32string typed_;   // what was typed for each byte of line_
    std::size_t point_ = 0;  // the insertion point, 0 to the line's length
    bool insert_mode_ = false;
    bool done_ = false;
    std::string batch_;  // typed characters not yet put into the line
    std::u32string batch_typed_;
};

}  // namespace

EditedLine edit_line(ScreenState& screen, KeySource& keys, Bell& bell, BreakKeys break_keys) {
    return LineEditor(screen, keys, bell, break_keys).run();
}

}  // namespace zumplek
