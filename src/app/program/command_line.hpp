// The program's command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zumplek {

enum class Backend { window, headless };
// How the window opens: as the setting FULLSCREEN says, or as --window or --fullscreen asks
// (the last of the two given wins, and either wins over the setting).
enum class WindowSize { as_settings, windowed, fullscreen };

// Whether the window opens in full screen, as `asked` on the command line, else as the setting
// FULLSCREEN (`setting`) says.
constexpr bool starts_in_full_screen(WindowSize asked, bool setting) {
    return asked == WindowSize::as_settings ? setting : asked == WindowSize::fullscreen;
}

// What the command line asks for when the drill is to run.
struct RunOptions {
    std::optional<std::string> config_file;            // --config FILE
    Backend backend = Backend::window;                 // --headless
    WindowSize window_size = WindowSize::as_settings;  // --window, --fullscreen
    std::optional<std::string> script_file;  // --script FILE (headless only, and required there)
    std::optional<std::string> audio_out;    // --audio-out FILE.wav
    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

struct ShowHelp {
    friend bool operator==(const ShowHelp&, const ShowHelp&) = default;
};
// --report FILE...: the summary of results files and folders, and nothing else; --html
// OUT.html also writes it as a page, and --class, --since and --until choose the passes it
// counts.
struct ShowReport {
    std::vector<std::string> results_files;
    std::optional<std::string> html_file;   // --html OUT.html
    std::optional<std::string> xlsx_file;   // --xlsx OUT.xlsx
    std::optional<std::string> class_name;  // --class NAME
    std::optional<std::string> since;       // --since 2026-09-01 (or 2026.09.01.), as ISO
    std::optional<std::string> until;       // --until 2026-12-23
    std::optional<std::string> void_pass;   // --void 2026-12-23T09:41[:05], as ISO with T
    friend bool operator==(const ShowReport&, const ShowReport&) = default;
};
// --open-report: the page of the configured results file, written into the user's cache
// folder and opened with the desktop's viewer.
struct OpenReport {
    std::optional<std::string> config_file;  // --config FILE
    friend bool operator==(const OpenReport&, const OpenReport&) = default;
};
// --hash-word restart|quit|dashboard: reads one word (or the class server's dashboard key) and
// prints the settings line of its hash.
enum class WordPurpose { restart, quit, dashboard };
struct HashWord {
    WordPurpose purpose = WordPurpose::restart;
    friend bool operator==(const HashWord&, const HashWord&) = default;
};
// --serve: the class server, with no window: serves the page to the pupils' browsers and keeps
// their results; --listen HOST:PORT in place of the LISTEN setting.
struct Serve {
    std::optional<std::string> config_file;  // --config FILE
    std::optional<std::string> listen;       // --listen HOST:PORT
    friend bool operator==(const Serve&, const Serve&) = default;
};
struct ShowVersion {
    friend bool operator==(const ShowVersion&, const ShowVersion&) = default;
};
// The command line cannot be used; `message` says why (the program ends with exit code 2).
struct CommandLineError {
    std::string message;
    friend bool operator==(const CommandLineError&, const CommandLineError&) = default;
};

using CommandLine = std::variant<RunOptions, ShowHelp, ShowVersion, ShowReport, OpenReport,
                                 HashWord, Serve, CommandLineError>;

// Reads the arguments after the program's name. An option's argument follows as the next
// argument or after "=" (--config=FILE). --help and --version take effect where they stand;
// --report goes only with its own options (--html, --class, --since, --until);
// --open-report only with --config; --serve only with --config and --listen; --hash-word with
// no other option. Of --window and --fullscreen the last one given counts.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// The usage text printed by --help, in the teacher's language, ending with a line end.
std::string usage_text();

// "zumplek 1.0.0", the first line printed by --version (without line end).
std::string version_text();

// What --version prints, in the GNU form: the name and version, the copyright, the licence
// and the warranty, ending with a line end.
std::string version_notice();

}  // namespace zumplek
