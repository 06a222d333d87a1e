/*
 * Turns the text of a script into the list of steps that a headless run plays, one for each line
 * that is neither blank nor a comment. load_script reads the file and hands its content to
 * parse_script, which cuts it into lines; parse_step then picks a parser by the line's first word.
 * Those parsers know neither file nor line, so they give up by throwing a LineProblem through
 * complain, and parse_script rethrows it as a ScriptError with both in front. The first bad line
 * ends the parse, so a script comes back whole or not at all.
 */
#include "platform/headless/script.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "text/translation.hpp"
#include "text/utf8.hpp"

namespace zumplek {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The words are views into the text behind `s` and must not outlive it.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && is_blank(s[at])) ++at;
        const std::size_t begin = at;
        while (at < s.size() && !is_blank(s[at])) ++at;
        // Blanks at the end of the text leave `at` equal to `begin`, and no empty word is added
        // for them.
        if (at > begin) words.push_back(s.substr(begin, at - begin));
    }
    return words;
}

// Thrown inside the parser with only the complaint; parse_script adds the file and line.
struct LineProblem {
    std::string what;
};

// Being [[noreturn]], it lets key_press and parse_step end in a call to it without returning a
// value.
[[noreturn]] void complain(std::string what) {
    throw LineProblem{std::move(what)};
}

std::string quoted(std::string_view s) {
    // Appended in place: GCC 12 reports a false -Wrestrict inside `"\"" + std::string(s)` when
    // optimising (GCC bug 105651).
    std::string text;
    text.reserve(s.size() + 2);
    text += '"';
    text += s;
    text += '"';
    return text;
}

// `type TEXT`: one key press per character, as the desktop's text input gives them.
ScriptKeys typed_keys(std::string_view text) {
    if (text.empty()) complain(tr("type: missing the text to type"));
    ScriptKeys keys;
    // `at` moves on by the bytes of a whole character, so one that takes two bytes still gives a
    // single key press.
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8_step(text, at);
        if (!step.valid) complain(tr("type: the text is not valid UTF-8"));
        // A tab is below 0x20 and is refused here as well; `key Tab` is the way to write it.
        if (step.character < 0x20 || step.character == 0x7F) {
            complain(tr("type: a control character in the text (write such keys with \"key\")"));
        }
        keys.keys.push_back(KeyPress::of_character(step.character));
        at += step.length;
    }
    return keys;
}

struct NamedKey {
    std::string_view name;
    Key key;
};

// Names are matched exactly, case included. The array's size has to change along with the list: a
// size too large would leave entries with an empty name at the end.
constexpr std::array<NamedKey, 30> NAMED_KEYS = {{
    {"Enter", Key::enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"Delete", Key::delete_key},
    {"Insert", Key::insert},
    {"Home", Key::home},
    {"End", Key::end},
    {"Left", Key::left},
    {"Right", Key::right},
    {"Up", Key::up},
    {"Down", Key::down},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"Space", Key::space},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"Break", Key::break_key},
    {"ScrollLock", Key::scroll_lock},
    {"PrintScreen", Key::print_screen},
}};

// Takes "Ctrl+", "Shift+" or "Alt+" off the front of `name` while a key name follows.
Modifiers take_modifiers(std::string_view& name, std::string_view whole) {
    Modifiers modifiers;
    for (;;) {
        const std::size_t plus = name.find('+');
        // A plus sign in last place is the key itself, not a separator. `Ctrl++` loses `Ctrl+` in
        // the first round, and the `+` that is left ends the loop; `Ctrl+` alone comes back
        // untouched and is later refused as an unknown key.
        if (plus == std::string_view::npos || plus + 1 == name.size()) return modifiers;
        const std::string_view prefix = name.substr(0, plus);
        bool* flag = prefix == "Ctrl"    ? &modifiers.ctrl
                     : prefix == "Shift" ? &modifiers.shift
                     : prefix == "Alt"   ? &modifiers.alt
                                         : nullptr;
        if (flag == nullptr) return modifiers;  // the rest is the key name (or unknown)
        if (*flag) {
            complain(tr_fill("key: {modifier} given twice in {key}",
                             {{"modifier", quoted(prefix)}, {"key", quoted(whole)}}));
        }
        *flag = true;
        name.remove_prefix(plus + 1);
    }
}

// One `key` name: a named key or a single printable character, with modifiers.
KeyPress key_press(std::string_view whole) {
    std::string_view name = whole;
    // This shortens `name` to what follows the modifiers, while `whole` stays as written for the
    // complaints.
    const Modifiers modifiers = take_modifiers(name, whole);
    const bool ctrl_or_alt = modifiers.ctrl || modifiers.alt;
    // Only a single byte of printable ASCII passes. A character of several UTF-8 bytes goes on to
    // the table of names and ends as an unknown key, so it has to be written with `type`.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) {
        char c = name[0];
        if (!ctrl_or_alt) {
            if (modifiers.shift) {
                complain(tr_fill("key: {key}: write the character that Shift types instead",
                                 {{"key", quoted(whole)}}));
            }
            return KeyPress::typed(static_cast<std::uint8_t>(c));
        }
        // `Ctrl+C` and `Ctrl+c` thus give the same key press; a capital letter does not imply
        // Shift, which counts only when it is written out.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return KeyPress::with_symbol(c, modifiers);
    }
    // `Shift+Space` ends up as the same typed blank as `Space`, because the Shift is not passed
    // on; with Ctrl or Alt the modifiers are kept.
    for (const NamedKey& named : NAMED_KEYS) {
        if (named.name != name) continue;
        // Space types a blank, as the desktop's text input gives it, unless Ctrl or Alt is held.
        if (named.key == Key::space && !ctrl_or_alt) return KeyPress::typed(' ');
        return KeyPress::pressed(named.key, modifiers);
    }
    complain(tr_fill("key: unknown key name {key}", {{"key", quoted(whole)}}));
}

ScriptKeys named_keys(std::string_view arguments) {
    const std::vector<std::string_view> names = split_words(arguments);
    if (names.empty()) complain(tr("key: missing the key names"));
    ScriptKeys keys;
    for (const std::string_view name : names) keys.keys.push_back(key_press(name));
    return keys;
}

std::string longer_than_the_clock() {
    return tr("longer than 360000 seconds, the 100 hours that the drill's clock can show");
}

// `wait SECONDS`: digits with an optional fraction of up to nine digits, read exactly.
ScriptWait wait_step(std::string_view arguments) {
    const std::vector<std::string_view> words = split_words(arguments);
    if (words.empty()) complain(tr("wait: missing the number of seconds"));
    if (words.size() > 1) {
        complain(tr_fill("wait: one number of seconds, not {text}", {{"text", quoted(arguments)}}));
    }
    const std::string_view number = words[0];
    // Does not return, since complain throws; the checks below rely on that to stop at the first
    // fault.
    const auto bad = [&](std::string_view why) {
        complain(tr_fill("wait: bad number of seconds {number} ({reason})",
                         {{"number", quoted(number)}, {"reason", why}}));
    };
    constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;
    constexpr std::int64_t MOST_SECONDS =
        std::chrono::duration_cast<std::chrono::seconds>(LONGEST_SCRIPT_TIME).count();
    std::int64_t seconds = 0;
    std::int64_t fraction = 0;
    // What the last fraction digit read is worth in nanoseconds. For `1.25` the 2 brings it to
    // 100,000,000 and adds 200,000,000, then the 5 brings it to 10,000,000 and adds 50,000,000,
    // which makes 1,250,000,000 with the whole second. No floating point is involved, so nothing
    // is rounded.
    std::int64_t fraction_scale = NANOS_PER_SECOND;
    bool any_digit = false;
    bool in_fraction = false;
    for (const char c : number) {
        if (c == '.') {
            if (in_fraction) bad(tr("two decimal points"));
            in_fraction = true;
            continue;
        }
        if (c < '0' || c > '9') bad(tr("a decimal number such as 359.5 is expected"));
        any_digit = true;
        const int digit = c - '0';
        if (in_fraction) {
            // The scale reaches 1 at the ninth digit, so a tenth is refused even when it is a
            // zero.
            if (fraction_scale == 1) bad(tr("finer than a nanosecond"));
            fraction_scale /= 10;
            fraction += digit * fraction_scale;
        } else {
            seconds = seconds * 10 + digit;
            // Checked after each digit, so that `seconds` cannot overflow however long the number
            // is.
            if (seconds > MOST_SECONDS) bad(longer_than_the_clock());
        }
    }
    // Refuses a lone `.`, which has passed the loop without a complaint; `5.` and `.5` are both
    // accepted.
    if (!any_digit) bad(tr("a decimal number such as 359.5 is expected"));
    const std::chrono::nanoseconds duration(seconds * NANOS_PER_SECOND + fraction);
    // Whole seconds equal to the limit pass the check in the loop, so a fraction on top of them is
    // caught only here.
    if (duration > LONGEST_SCRIPT_TIME) bad(longer_than_the_clock());
    return ScriptWait{duration};
}

// The rest of the line is one file name: blanks inside it are kept, those around it are dropped.
ScriptSnapshot snapshot_step(std::string_view arguments) {
    const std::string_view path = trim(arguments);
    if (path.empty()) complain(tr("snapshot: missing the file name"));
    return ScriptSnapshot{std::string(path)};
}

// The step of one line that is neither blank nor a comment.
ScriptStep parse_step(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string_view command = line.substr(0, end);
    // The arguments start after the one blank that ends the command.
    const std::string_view arguments = end < line.size() ? line.substr(end + 1) : "";
    // `type` uses its arguments untrimmed: with two blanks after the command, the second is typed,
    // and so are blanks at the end of the line. The other commands ignore such blanks.
    if (command == "type") return typed_keys(arguments);
    if (command == "key") return named_keys(arguments);
    if (command == "wait") return wait_step(arguments);
    if (command == "snapshot") return snapshot_step(arguments);
    complain(tr_fill("unknown command {command} (type, key, wait or snapshot)",
                     {{"command", quoted(command)}}));
}

}  // namespace

Script parse_script(std::string_view content, const std::string& file_name) {
    // A byte-order mark, which some editors put before the first line, is no part of it.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (content.starts_with(BYTE_ORDER_MARK)) content.remove_prefix(BYTE_ORDER_MARK.size());
    Script script;
    script.file_name = file_name;
    std::int64_t line_number = 0;
    // The sum of the waits so far. It may reach LONGEST_SCRIPT_TIME exactly but not pass it.
    std::chrono::nanoseconds waited{0};
    while (!content.empty()) {
        // Counted before blank lines and comments are skipped, so the number is the one an editor
        // shows.
        ++line_number;
        const std::size_t newline = content.find('\n');
        std::string_view line = content.substr(0, newline);
        // A last line without a line feed takes all that is left, which ends the loop. A line feed
        // at the very end of the content starts no further line.
        content.remove_prefix(newline == std::string_view::npos ? content.size() : newline + 1);
        // Takes off the carriage return of a Windows line ending, which `type` would otherwise
        // refuse as a control character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Leading blanks are allowed before a command; blank lines and comments are skipped.
        while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        try {
            ScriptStep step = parse_step(line);
            // Each wait is at most the whole, so the sum cannot overflow before this check.
            if (const auto* wait = std::get_if<ScriptWait>(&step)) {
                waited += wait->duration;
                if (waited > LONGEST_SCRIPT_TIME) {
                    complain(
                        tr("wait: the script's waits come to more than 360000 seconds, the "
                           "100 hours that the drill's clock can show"));
                }
            }
            // The line number is kept with the step so that a snapshot that fails while the script
            // is played can still name its line.
            script.lines.push_back({line_number, std::move(step)});
        } catch (const LineProblem& problem) {
            throw ScriptError(file_name + ":" + std::to_string(line_number) + ": " + problem.what);
        }
    }
    return script;
}

Script load_script(const std::string& path) {
    // These outlive the InputFile, which exists only inside the try block, and carry what the
    // Script needs from it past the parse.
    std::string content;
    FileIdentity identity;
    bool from_standard_input = false;
    try {
        InputFile file(path);
        content = file.read_all(SCRIPT_SIZE_LIMIT);
        identity = file.identity();
        from_standard_input = file.is_standard_input();
    } catch (const InputFileError& error) {
        throw ScriptError(tr_fill("cannot read the script {file}: {cause}",
                                  {{"file", path}, {"cause", error.what()}}));
    }
    Script script = parse_script(content, path);
    script.identity = identity;
    script.from_standard_input = from_standard_input;
    return script;
}

}  // namespace zumplek
