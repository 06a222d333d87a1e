#include "console/redirected_input.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "console/console_errors.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace zumplek {

namespace {

constexpr std::size_t CHUNK_SIZE = 4096;
constexpr std::uint8_t CARRIAGE_RETURN = 13;
constexpr std::uint8_t LINE_FEED = 10;
constexpr std::uint8_t FIRST_PRINTABLE = 32;

// The length a UTF-8 sequence announces by its first byte, or 1 for a byte that starts none.
std::size_t announced_length(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

constexpr bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Where decoded keys go, and whether the last byte was a carriage return (a line feed right
// after one is no second Enter).
struct KeyOutput {
    std::deque<KeyPress>& keys;
    bool& last_was_carriage_return;
};

// One byte as the key with that code: a carriage return, a line feed, or the two together
// are one Enter; the other control bytes act as their Ctrl keys; a byte of 128 or more (not
// valid UTF-8) stands for its code-page-437 character.
void take_byte(std::uint8_t byte, KeyOutput out) {
    const bool after_carriage_return = out.last_was_carriage_return;
    out.last_was_carriage_return = byte == CARRIAGE_RETURN;
    if (byte == LINE_FEED) {
        if (!after_carriage_return) out.keys.push_back(KeyPress::typed(CARRIAGE_RETURN));
        return;
    }
    out.keys.push_back(KeyPress::typed(byte));
}

// A character beyond ASCII, mapped as typed text is. One whose only form is the symbol of a
// control code (such as ♪ for 13) counts as having no form, so that it never acts as a Ctrl key.
void take_character(char32_t character, KeyOutput out) {
    out.last_was_carriage_return = false;
    const auto code = cp437_typed(character);
    if (code && *code >= FIRST_PRINTABLE) {
        out.keys.push_back(KeyPress::typed(*code, character));
    } else {
        out.keys.push_back(KeyPress::unmappable());
    }
}

// Turns the bytes read so far into keys and drops them; a UTF-8 sequence cut by the end of a
// chunk stays for the next one, unless the input has ended.
void decode_pending(std::vector<std::uint8_t>& pending, bool ended, KeyOutput out) {
    const std::string_view bytes(reinterpret_cast<const char*>(pending.data()), pending.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        if (!ended && at + announced_length(lead) > bytes.size()) {
            bool cut = true;
            for (std::size_t i = at + 1; i < bytes.size(); ++i) {
                cut = cut && is_continuation(static_cast<std::uint8_t>(bytes[i]));
            }
            if (cut) break;
        }
        const Utf8Step step = utf8_step(bytes, at);
        if (!step.valid || step.character < 0x80) {
            take_byte(lead, out);
        } else {
            take_character(step.character, out);
        }
        at += step.length;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

bool is_redirected(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

bool RedirectedInput::key_waiting() {
    return !decoded_.empty();
}

KeyPress RedirectedInput::next_key() {
    while (decoded_.empty()) {
        if (ended_) throw FatalError(INPUT_PAST_END_OF_FILE);
        std::array<std::uint8_t, CHUNK_SIZE> chunk{};
        await_input();
        ssize_t count = 0;
        do {
            count = ::read(fd_, chunk.data(), chunk.size());
        } while (count < 0 && errno == EINTR);
        if (count <= 0) {
            ended_ = true;  // a read error ends the input as its end does
        } else {
            pending_bytes_.insert(pending_bytes_.end(), chunk.begin(), chunk.begin() + count);
        }
        decode_pending(pending_bytes_, ended_, {decoded_, last_was_carriage_return_});
    }
    const KeyPress key = decoded_.front();
    decoded_.pop_front();
    return key;
}

void RedirectedInput::await_input() {
    pollfd input{fd_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&input, 1, static_cast<int>(WAITING_CHECK.count()));
        // Readable, ended (POLLHUP) or failed: the read that follows tells which.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;
        if (ready == 0 && while_waiting_) while_waiting_();
    }
}

// What was read ahead is dropped, as typed-ahead keys are at a break.
void RedirectedInput::discard_waiting() {
    decoded_.clear();
}

}  // namespace zumplek
