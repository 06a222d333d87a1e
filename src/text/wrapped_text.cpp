/*
 * Wraps text greedily: wrap_text splits it at the line ends it has, and wrap_line puts as many
 * words on each output line as fit. Lengths are counted in characters but cuts are made in bytes,
 * so bytes_of_characters converts between them.
 */
#include "text/wrapped_text.hpp"

namespace zumplek {

namespace {

bool continues_a_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t characters(std::string_view s) {
    std::size_t count = 0;
    for (const char byte : s) count += continues_a_character(byte) ? 0 : 1;
    return count;
}

// The byte length of the first `count` characters of `s`.
std::size_t bytes_of_characters(std::string_view s, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; at < s.size(); ++at) {
        // Stops at the lead byte after the last wanted character: for "éa" and count 1 it returns
        // 2, both bytes of é.
        if (!continues_a_character(s[at]) && taken++ == count) break;
    }
    return at;
}

void wrap_line(std::string_view line, std::size_t columns, std::string& out) {
    std::size_t filled = 0;  // characters on the output line so far
    bool empty = true;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        std::string_view word = line.substr(0, blank);
        // Two blanks in a row give an empty word of length 0, so both are kept when they fit.
        line = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
        std::size_t length = characters(word);
        if (!empty && filled + 1 + length <= columns) {
            out += ' ';
            out += word;
            filled += 1 + length;
            continue;
        }
        if (!empty) out += '\n';
        // With 4 columns "abcdefghij" leaves "abcd" and "efgh" on lines of their own; "ij" starts
        // a line that the next word may join.
        while (length > columns) {
            const std::size_t cut = bytes_of_characters(word, columns);
            out += word.substr(0, cut);
            out += '\n';
            word.remove_prefix(cut);
            length -= columns;
        }
        out += word;
        filled = length;
        empty = false;
    }
}

}  // namespace

std::string wrap_text(std::string_view text, std::size_t columns) {
    // With 0 columns wrap_line would cut nothing off a long word and loop for ever.
    if (columns == 0) return std::string(text);
    std::string out;
    for (;;) {
        const std::size_t end = text.find('\n');
        wrap_line(text.substr(0, end), columns, out);
        if (end == std::string_view::npos) return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

}  // namespace zumplek
