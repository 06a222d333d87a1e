// Text: a byte string in code page 437, one byte per character and per screen cell. The
// program's own texts are UTF-8 literals with the suffix `_t`, converted while compiling; a
// character that code page 437 does not have stops the build.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace zumplek {

class Text {
public:
    Text() = default;
    // Takes bytes that already are code page 437.
    static Text from_bytes(std::string_view bytes) { return Text(std::string(bytes)); }

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    std::string_view bytes() const { return bytes_; }

    void push_back(std::uint8_t byte) { bytes_.push_back(static_cast<char>(byte)); }
    Text& operator+=(const Text& other) {
        bytes_ += other.bytes_;
        return *this;
    }
    friend Text operator+(Text a, const Text& b) { return a += b; }

    // Byte-for-byte equality; the drill's own ordering is compare_text.
    friend bool operator==(const Text&, const Text&) = default;

    // The text as UTF-8, for terminals, files and messages.
    std::string to_utf8() const;

private:
    explicit Text(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

// Converts UTF-8 as a user typed it or a file holds it (ő and ű become ö and ü). Returns false
// and leaves `out` unspecified when a character has no code-page-437 form; a byte that is not
// valid UTF-8 stands for its code-page-437 character.
bool text_from_utf8(std::string_view utf8, Text& out);

namespace literal_detail {

template <std::size_t N>
struct Utf8Source {
    char chars[N]{};
    consteval Utf8Source(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
    }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// Called only while compiling: a throw here makes the literal ill-formed.
consteval std::uint8_t require_cp437(char32_t c) {
    const auto code = cp437_exact(c);
    if (!code) throw "this character has no form in code page 437";
    return *code;
}

consteval std::size_t cp437_length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < s.size(); ++n) {
        const Utf8Step step = utf8_step(s, at);
        if (!step.valid) throw "the literal is not valid UTF-8";
        at += step.length;
    }
    return n;
}

template <std::size_t N>
struct Cp437Literal {
    std::array<std::uint8_t, N> bytes{};
    operator Text() const {
        return Text::from_bytes({reinterpret_cast<const char*>(bytes.data()), N});
    }
};

}  // namespace literal_detail

// "KÉMIA"_t: the text in code page 437, converted while compiling.
template <literal_detail::Utf8Source S>
consteval auto operator""_t() {
    constexpr std::size_t n = literal_detail::cp437_length(S.view());
    literal_detail::Cp437Literal<n> out;
    std::size_t i = 0;
    for (std::size_t at = 0; at < S.view().size(); ++i) {
        const Utf8Step step = utf8_step(S.view(), at);
        out.bytes[i] = literal_detail::require_cp437(step.character);
        at += step.length;
    }
    return out;
}

}  // namespace zumplek
