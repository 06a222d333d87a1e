// The headless backend's script parser on any file. Promises checked: nothing crashes; a
// refused script names the file and a line; an accepted script holds, in the order of their
// lines, only steps that can be played: key steps of at least one key, each a typed code
// 32..255, an unmappable character, a named key, or a lower-case symbol with Ctrl or Alt; waits
// of no negative length that together come to at most LONGEST_SCRIPT_TIME, so the virtual
// clock can never overflow; snapshots to a file name with no blank at either end and no line end.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "platform/headless/script.hpp"

namespace zumplek {
namespace {

using fuzz::check;

void check_key(const KeyPress& key) {
    switch (key.kind) {
        case KeyPress::Kind::character:
            check(key.character >= 32, "a typed key is a character, not a control code");
            return;
        case KeyPress::Kind::no_form:
            return;
        case KeyPress::Kind::key:
            break;
    }
    if (key.key == Key::symbol) {
        check(key.modifiers.ctrl || key.modifiers.alt, "a symbol key comes with Ctrl or Alt");
        check(key.symbol > ' ' && key.symbol < 0x7F && !(key.symbol >= 'A' && key.symbol <= 'Z'),
              "a symbol is a printable character, letters in lower case");
        return;
    }
    check(key.key != Key::none && key.key != Key::keypad_5, "a named key is one of the names");
}

struct StepCheck {
    void operator()(const ScriptKeys& keys) const {
        check(!keys.keys.empty(), "a key step holds keys");
        for (const KeyPress& key : keys.keys) check_key(key);
    }
    void operator()(const ScriptWait& wait) const {
        check(wait.duration.count() >= 0, "a wait is never negative");
    }
    void operator()(const ScriptSnapshot& snapshot) const {
        const std::string& path = snapshot.path;
        check(!path.empty() && path.front() != ' ' && path.front() != '\t' && path.back() != ' ' &&
                  path.back() != '\t',
              "a snapshot names a file without blanks around it");
        check(path.find('\n') == std::string::npos, "a snapshot's file name holds no line end");
    }
};

}  // namespace
}  // namespace zumplek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumplek;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::string name = "pupil.txt";
    Script script;
    try {
        script = parse_script(content, name);
    } catch (const ScriptError& error) {
        const std::string_view what = error.what();
        check(what.starts_with(name + ":") && what.size() > name.size() + 1 &&
                  what[name.size() + 1] >= '1' && what[name.size() + 1] <= '9',
              "a refusal names the file and the line");
        return 0;
    }
    check(script.file_name == name, "the script keeps its file name");
    std::int64_t lines = 1;
    for (const char c : content) lines += c == '\n';
    std::int64_t previous = 0;
    std::chrono::nanoseconds waited{0};
    for (const ScriptLine& line : script.lines) {
        check(line.line_number > previous && line.line_number <= lines,
              "steps stand in the order of their lines");
        previous = line.line_number;
        std::visit(StepCheck{}, line.step);
        if (const auto* wait = std::get_if<ScriptWait>(&line.step)) waited += wait->duration;
        check(waited <= LONGEST_SCRIPT_TIME, "the waits together stay within the clock");
    }
    return 0;
}
