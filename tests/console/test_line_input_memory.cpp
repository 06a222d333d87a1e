// "Out of string space": the memory for the delivered text runs out once. This program
// replaces the allocation functions so that one chosen allocation fails.
// The compiler cannot see that the replaced new and delete below pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/scripted_keys.hpp"

namespace {
bool fail_next_allocation = false;
}

void* operator new(std::size_t size) {
    if (fail_next_allocation) {
        fail_next_allocation = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace zumplek::testing {
namespace {

// Fails the first allocation after Enter has been read: the one that stores the text.
class FailingAfterEnter final : public KeySource {
public:
    explicit FailingAfterEnter(KeySource& keys) : keys_(keys) {}
    bool key_waiting() override { return keys_.key_waiting(); }
    KeyPress next_key() override {
        const KeyPress key = keys_.next_key();
        if (key == ENTER && !failed_) fail_next_allocation = failed_ = true;
        return key;
    }
    void discard_waiting() override { keys_.discard_waiting(); }

private:
    KeySource& keys_;
    bool failed_ = false;
};

TEST(OutOfStringSpace, IsReportedAndTheLineIsTypedAnew) {
    ScreenState screen;
    screen.foreground = 15;
    locate(screen, 5, 1);
    ScriptedKeys keys(screen);
    CountingBell bell;
    const std::string long_name = "Nagy Zsuzsanna Katalin";  // too long to be held in place
    keys.slowly(typed(long_name)).slowly(ENTER).slowly(typed(long_name)).slowly(ENTER);
    FailingAfterEnter failing(keys);
    const Text text = read_line(screen, failing, bell, Text{});
    EXPECT_EQ(text.bytes(), long_name);
    EXPECT_EQ(row_text(screen, 5), "? " + long_name);
    EXPECT_EQ(row_text(screen, 6), "");
    EXPECT_EQ(row_text(screen, 7), "Out of string space");
    EXPECT_EQ(row_text(screen, 8), "Redo from start");
    EXPECT_EQ(row_text(screen, 9), "? " + long_name);
    EXPECT_EQ(screen.cursor_row, 10);
}

}  // namespace
}  // namespace zumplek::testing
