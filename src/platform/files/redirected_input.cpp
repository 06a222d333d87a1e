#include "platform/files/redirected_input.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "text/utf8.hpp"

namespace zumplek {

namespace {

constexpr std::uint8_t CARRIAGE_RETURN = 13;
constexpr std::uint8_t LINE_FEED = 10;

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

// Turns the bytes read so far into keys and drops them; a UTF-8 sequence cut by the end of a
// read stays for the next one, unless the input has ended.
void decode_pending(std::vector<std::uint8_t>& pending, bool ended, KeyOutput out) {
    const std::string_view bytes(reinterpret_cast<const char*>(pending.data()), pending.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        if (!ended && at + utf8_announced_length(lead) > bytes.size()) {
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
            out.last_was_carriage_return = false;
            out.keys.push_back(KeyPress::of_character(step.character));
        }
        at += step.length;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::size_t read_some(int fd, std::span<std::uint8_t> buffer) {
    ssize_t count = 0;
    do {
        count = ::read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool is_redirected(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
}

void RedirectedInput::read_into(std::deque<KeyPress>& keys) {
    std::array<std::uint8_t, CHUNK_SIZE> chunk{};
    const std::size_t count = read_some(fd_, chunk);
    take(std::span(chunk.data(), count), keys);
}

void RedirectedInput::take(std::span<const std::uint8_t> bytes, std::deque<KeyPress>& keys) {
    if (ended_) return;
    if (bytes.empty()) {
        ended_ = true;
    } else {
        pending_bytes_.insert(pending_bytes_.end(), bytes.begin(), bytes.end());
    }
    decode_pending(pending_bytes_, ended_, {keys, last_was_carriage_return_});
}

}  // namespace zumplek
