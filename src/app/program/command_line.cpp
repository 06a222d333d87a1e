/*
 * Turns the program's arguments into one CommandLine value: a mode to run in with its options, or
 * an error with its message. Parser first walks the arguments from left to right, storing values
 * and noting which kinds of options were seen. Only then does check() choose the mode and refuse
 * options that do not belong together, so such conflicts are found whatever order the options came
 * in. A fault within a single option ends the walk at once. The help and version texts are built
 * here too, from separately translated pieces.
 */
#include "app/program/command_line.hpp"

#include <optional>

#include "app/report/report_book.hpp"
#include "app/report/results_report.hpp"
#include "app/settings/settings.hpp"
#include "text/translation.hpp"

#ifndef ZUMPLEK_VERSION
#error "ZUMPLEK_VERSION must be defined by the build"
#endif

namespace zumplek {

namespace {

// One option and its argument, if it takes one, from the arguments at `at`.
struct OptionWord {
    std::string_view name;
    // Absent and empty differ: "--report" has no inline value and takes the next argument, while
    // "--report=" has an empty one and is refused.
    std::optional<std::string_view> inline_value;  // after "="
};

std::string takes_no_argument(std::string_view option) {
    return tr_fill("{option} takes no argument", {{"option", option}});
}
// Besides being shown, this text is compared in take_report_option() to tell a repeated option
// from one without a value.
std::string given_twice(std::string_view option) {
    return tr_fill("{option} is given twice", {{"option", option}});
}
std::string needs_a_file_name(std::string_view option) {
    return tr_fill("{option} needs a file name", {{"option", option}});
}
std::string cannot_go_with(std::string_view option, std::string_view other) {
    return tr_fill("{option} cannot go with {other}", {{"option", option}, {"other", other}});
}

// Splits at the first '=' and only behind "--": "--html=a=b.html" gives "--html" and "a=b.html",
// while a file named "a=b.csv" stays whole and can still be taken as a results file.
OptionWord split_option(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string_view::npos) return {argument, {}};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Good for one parse() only, as the fields gather what was seen and are not reset. The handlers
// share at_ with the loop, so an option that uses up the next argument moves the loop past it.
class Parser {
public:
    explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    // Help and version end the parse where they stand, without check(): "--help --bogus" shows the
    // help, but "--bogus --help" is refused for its first argument.
    CommandLine parse() {
        for (at_ = 0; at_ < arguments_.size(); ++at_) {
            const OptionWord option = split_option(arguments_[at_]);
            if (option.name == "--help") {
                if (option.inline_value) return error(takes_no_argument("--help"));
                return ShowHelp{};
            }
            if (option.name == "--version") {
                if (option.inline_value) return error(takes_no_argument("--version"));
                return ShowVersion{};
            }
            // An empty result means the option was taken and the walk goes on; a filled one is the
            // error to return.
            if (auto failure = take(option)) return *failure;
        }
        return check();
    }

private:
    // The order of the branches matters. Options handled above the line that sets other_option_
    // return before it, so they are not noted there unless their branch does so itself, as --serve
    // and --listen do. A new option put on the wrong side of that line changes what check()
    // refuses.
    std::optional<CommandLine> take(const OptionWord& option) {
        if (option.name == "--report") return take_value(option, report_file_);
        if (auto taken = take_report_option(option)) return *taken;
        if (option.name == "--open-report") {
            if (option.inline_value) return error(takes_no_argument(option.name));
            if (open_report_) return error(given_twice(option.name));
            open_report_ = true;
            return std::nullopt;
        }
        if (option.name == "--hash-word") return take_purpose(option);
        if (option.name == "--serve") {
            if (option.inline_value) return error(takes_no_argument(option.name));
            if (serve_) return error(given_twice(option.name));
            serve_ = true;
            other_option_ = std::string(option.name);
            return std::nullopt;
        }
        if (option.name == "--listen") {
            other_option_ = std::string(option.name);
            if (auto failure = take_value(option, listen_)) return failure;
            // The value can be read here because take_value() has filled it whenever it reports no
            // failure.
            if (!parse_listen_address(*listen_)) {
                return error(tr("--listen needs HOST:PORT, such as 0.0.0.0:8437"));
            }
            return std::nullopt;
        }
        // After --report FILE, more files and folders may follow (`--report gep*.csv`).
        if (report_file_ && (!option.name.starts_with("-") || option.name == "-")) {
            // The first file is in report_file_, and check() puts it in front of these later. A
            // bare "-" counts as a file although it begins with a dash. A file name before
            // --report finds report_file_ still empty and ends as an unexpected argument.
            report_.results_files.emplace_back(option.name);
            return std::nullopt;
        }
        // The two notes differ only over --config: --report and --hash-word refuse it by way of
        // other_option_, while --serve and --open-report let it pass by looking at
        // not_config_option_. Each note keeps the last such option, and that is the one the
        // message names.
        if (option.name.starts_with("-")) other_option_ = std::string(option.name);
        if (option.name.starts_with("-") && option.name != "--config") {
            not_config_option_ = std::string(option.name);
        }
        if (option.name == "--config") return take_value(option, options_.config_file);
        if (option.name == "--script") return take_value(option, options_.script_file);
        if (option.name == "--audio-out") return take_value(option, options_.audio_out);
        if (option.name == "--headless" || option.name == "--fullscreen" ||
            option.name == "--window") {
            if (option.inline_value) return error(takes_no_argument(option.name));
            // Each option has its own flag, so "--window --window" is refused while "--window
            // --fullscreen" is accepted and means full screen.
            bool& seen = option.name == "--headless"     ? headless_
                         : option.name == "--fullscreen" ? fullscreen_
                                                         : window_;
            if (seen) return error(given_twice(option.name));
            seen = true;
            // As command lines do, the later of the two window options overrides the earlier.
            if (option.name != "--headless") {
                window_option_ = std::string(option.name);
                options_.window_size =
                    option.name == "--window" ? WindowSize::windowed : WindowSize::fullscreen;
            }
            return std::nullopt;
        }
        if (option.name.starts_with("-")) {
            return error(tr_fill("unknown option {option}", {{"option", option.name}}));
        }
        return error(tr_fill("unexpected argument {argument}", {{"argument", option.name}}));
    }

    // --html, --xlsx, --class, --since and --until: nothing when `option` is none of them, else the
    // outcome of taking it (itself nothing when it was taken).
    std::optional<std::optional<CommandLine>> take_report_option(const OptionWord& option) {
        // The target is a pointer so that one path serves all these options; left null, it means
        // that the option is none of them and take() has to go on looking.
        std::optional<std::string>* target = nullptr;
        if (option.name == "--html") target = &report_.html_file;
        if (option.name == "--xlsx") target = &report_.xlsx_file;
        if (option.name == "--class") target = &report_.class_name;
        if (option.name == "--since") target = &report_.since;
        if (option.name == "--until") target = &report_.until;
        if (option.name == "--void") target = &report_.void_pass;
        if (target == nullptr) return std::nullopt;
        // Noted before the value is read. check() needs it to refuse such an option when no
        // --report was given.
        report_option_ = std::string(option.name);
        const bool day = option.name == "--since" || option.name == "--until";
        const auto needs_moment = [&] {
            return error(
                tr_fill("{option} needs the pass's date and time, as 2026-12-23T09:41:05 "
                        "or 2026-12-23 09:41",
                        {{"option", option.name}}));
        };
        // take_value() fails in two ways, a repeated option or a missing value, and its text for
        // the second speaks of a file name. That text is kept for --html and --xlsx and replaced
        // for the others: "--class=" asks for a class name, a closing "--since" for a day. A
        // repeated option keeps its own message throughout. std::get cannot throw here, since
        // take_value() fails only through error(), which makes a CommandLineError.
        if (auto failure = take_value(option, *target)) {
            if (option.name == "--void" &&
                std::get<CommandLineError>(*failure).message != given_twice(option.name)) {
                return needs_moment();
            }
            if (option.name == "--html" || option.name == "--xlsx" || option.name == "--void" ||
                std::get<CommandLineError>(*failure).message == given_twice(option.name)) {
                return failure;
            }
            return error(day ? tr_fill("{option} needs a day written as 2026-12-23",
                                       {{"option", option.name}})
                             : tr_fill("{option} needs a class name", {{"option", option.name}}));
        }
        if (option.name == "--void") {
            // The stored text is replaced by the form pass_moment() returns, so later code sees
            // that one form and not the user's spelling. The days below are treated alike, through
            // report_day().
            const std::optional<std::string> moment = pass_moment(**target);
            if (!moment) return needs_moment();
            *target = *moment;
        }
        if (day) {
            const std::optional<std::string> iso = report_day(**target);
            if (!iso) {
                return error(tr_fill("{option} needs a day written as 2026-12-23",
                                     {{"option", option.name}}));
            }
            *target = *iso;
        }
        // A filled outer optional around an empty inner one: the option was taken without error.
        // Returning std::nullopt instead would empty the outer one, and take() would go on to
        // refuse the option as unknown.
        return std::optional<CommandLine>();
    }

    // The target itself tells whether the option was given before, so it must stay empty until a
    // value is accepted. An inline value comes first; otherwise the next argument is used up.
    std::optional<CommandLine> take_value(const OptionWord& option,
                                          std::optional<std::string>& target) {
        if (target) return error(given_twice(option.name));
        std::string_view value;
        if (option.inline_value) {
            value = *option.inline_value;
        } else if (at_ + 1 < arguments_.size()) {
            // The next argument is taken as it stands, even with a leading dash, which is how
            // "--report -" gets its "-".
            value = arguments_[++at_];
        } else {
            return error(needs_a_file_name(option.name));
        }
        // Catches both "--report=" and an empty argument of its own, so a stored value is never
        // empty.
        if (value.empty()) return error(needs_a_file_name(option.name));
        target = std::string(value);
        return std::nullopt;
    }

    std::optional<CommandLine> take_purpose(const OptionWord& option) {
        if (hash_word_) return error(given_twice("--hash-word"));
        std::optional<std::string_view> value = option.inline_value;
        // With no argument left the value stays empty, equals none of the three words and so
        // reaches the same error as a wrong word.
        if (!value && at_ + 1 < arguments_.size()) value = arguments_[++at_];
        if (value == "restart") {
            hash_word_ = HashWord{WordPurpose::restart};
        } else if (value == "quit") {
            hash_word_ = HashWord{WordPurpose::quit};
        } else if (value == "dashboard") {
            hash_word_ = HashWord{WordPurpose::dashboard};
        } else {
            return error(tr("--hash-word needs the word it is for: restart, quit or dashboard"));
        }
        return std::nullopt;
    }

    // Runs once all arguments are read. The modes are tried in a fixed order, and each refuses
    // what the others use before it returns, so a later branch can count on the earlier modes
    // being absent. Reordering them changes which message a mixed command line gets.
    CommandLine check() {
        if (listen_ && !serve_) {
            return error(
                tr_fill("{option} needs {other}", {{"option", "--listen"}, {"other", "--serve"}}));
        }
        if (hash_word_) {
            if (report_file_) return error(cannot_go_with("--hash-word", "--report"));
            // Also covers --serve and --listen, which enter themselves in other_option_.
            if (other_option_) return error(cannot_go_with("--hash-word", *other_option_));
            if (open_report_) return error(cannot_go_with("--hash-word", "--open-report"));
            if (report_option_) return error(cannot_go_with("--hash-word", *report_option_));
            return *hash_word_;
        }
        if (serve_) {
            if (report_file_) return error(cannot_go_with("--serve", "--report"));
            if (open_report_) return error(cannot_go_with("--serve", "--open-report"));
            if (report_option_) return error(cannot_go_with("--serve", *report_option_));
            // other_option_ would not do here, as it holds "--serve" or "--listen" itself.
            // not_config_option_ is set by neither, so what it holds is a real conflict.
            if (not_config_option_) return error(cannot_go_with("--serve", *not_config_option_));
            return Serve{options_.config_file, listen_};
        }
        if (listen_) {
            return error(
                tr_fill("{option} needs {other}", {{"option", "--listen"}, {"other", "--serve"}}));
        }
        if (report_file_) {
            if (open_report_) return error(cannot_go_with("--report", "--open-report"));
            if (other_option_) return error(cannot_go_with("--report", *other_option_));
            // Brings the files back into the order of the command line: "--report a.csv b.csv" has
            // left only b.csv in the list, and a.csv goes in front.
            report_.results_files.insert(report_.results_files.begin(), *report_file_);
            // The list now holds every file given, so a size of 1 means the first is the only one.
            // Standard input is refused because the mark has to be added to a file.
            if (report_.void_pass && (report_.results_files.size() != 1 || *report_file_ == "-")) {
                return error(tr("--void needs one results file, named, to add its mark to"));
            }
            return report_;
        }
        // Reached only without --report, so "--open-report --html x.html" is told that --html
        // needs --report FILE.
        if (report_option_) {
            return error(tr_fill("{option} needs {other}",
                                 {{"option", *report_option_}, {"other", tr("--report FILE")}}));
        }
        if (open_report_) {
            if (not_config_option_) {
                return error(cannot_go_with("--open-report", *not_config_option_));
            }
            return OpenReport{options_.config_file};
        }
        // --headless and --script need each other, so each is checked for the lack of the other.
        // "--headless" alone asks for a script, and a script alone asks for --headless.
        if (headless_ && !options_.script_file) {
            return error(tr_fill("{option} needs {other}",
                                 {{"option", "--headless"}, {"other", tr("--script FILE")}}));
        }
        if (!headless_ && options_.script_file) {
            return error(tr_fill("{option} needs {other}",
                                 {{"option", "--script"}, {"other", "--headless"}}));
        }
        if (headless_ && window_option_)
            return error(cannot_go_with(*window_option_, "--headless"));
        // Set last, since --headless may stand anywhere among the arguments.
        options_.backend = headless_ ? Backend::headless : Backend::window;
        return options_;
    }

    static CommandLine error(std::string message) { return CommandLineError{std::move(message)}; }

    std::span<const std::string_view> arguments_;
    // Index of the argument being read; take_value() and take_purpose() advance it when they use
    // up the one after it.
    std::size_t at_ = 0;
    RunOptions options_;
    bool headless_ = false;
    // This flag and the next serve only to find a repeated option; the choice between the two is
    // kept in window_option_ and the window size.
    bool fullscreen_ = false;
    bool window_ = false;
    std::optional<std::string> window_option_;      // the last of --window and --fullscreen
    std::optional<std::string> report_file_;        // --report FILE (the first of them)
    // The report's own options, --open-report and --hash-word are not noted here either; check()
    // tests for them separately.
    std::optional<std::string> other_option_;       // the last option other than --report
    ShowReport report_;                             // --report's own options
    std::optional<std::string> report_option_;      // the last of them given
    bool open_report_ = false;                      // --open-report
    std::optional<std::string> not_config_option_;  // the last option other than --config
    std::optional<HashWord> hash_word_;             // --hash-word restart|quit
    bool serve_ = false;                            // --serve
    std::optional<std::string> listen_;             // --listen HOST:PORT
};

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    return Parser(arguments).parse();
}

// Each option is a text of its own, so that a new option leaves the others' translations be.
std::string usage_text() {
    // Pieces are joined in the order shown and each ends with its own line end, while the blank
    // lines between groups are added outside the translated texts. Option descriptions begin after
    // 24 characters, and continuation lines are indented by as many spaces, so a translation has
    // to keep that width to stay in column.
    std::string text =
        tr("Usage: zumplek [--config FILE] [--fullscreen | --window]\n"
           "       zumplek --headless --script FILE [--config FILE] [--audio-out FILE.wav]\n");
    text +=
        tr("       zumplek --report FILE... [--html OUT.html] [--xlsx OUT.xlsx] [--class NAME]\n"
           "               [--since DAY] [--until DAY]\n"
           "       zumplek --open-report [--config FILE]\n");
    text += tr("       zumplek --hash-word restart|quit\n");
    text += tr("       zumplek --serve [--config FILE] [--listen HOST:PORT]\n");
    text += '\n';
    text += tr("A timed drill of the chemical elements' symbols, for one class on one machine.\n");
    text += '\n';
    text += tr("Options:\n");
    text +=
        tr("  --config FILE         read the settings from FILE instead of searching for them\n");
    text +=
        tr("  --fullscreen          start in full screen (F11 switches at any time); the\n"
           "                        setting FULLSCREEN = true does the same\n");
    text +=
        tr("  --window              start in a window even when the settings say\n"
           "                        FULLSCREEN = true (the lock stays as the settings say)\n");
    text +=
        tr("  --headless            no window and no sound card; keys and time from a script\n");
    text += tr("  --script FILE         the script of keys and waits that --headless plays\n");
    text += tr("  --audio-out FILE.wav  also write everything the speaker plays to a WAV file\n");
    text +=
        tr("  --report FILE...      print a summary of results files and folders (the\n"
           "                        setting RESULTS_FILE; a folder's *.csv files) and end:\n"
           "                        class by class every pass, the marks, the symbols\n"
           "                        answered wrong most often and the pupils; a pass found\n"
           "                        in two files counts once\n");
    // Continues the entry of --report as a text of its own, so it must stay directly behind it.
    text += tr("                        (FILE - reads standard input)\n");
    text += tr("  --html OUT.html       with --report: also write the summary as a web page\n");
    text += tr("  --xlsx OUT.xlsx       with --report: also write the passes as a spreadsheet\n");
    text +=
        tr("  --void WHEN           with --report FILE: void the pass of that date and time\n"
           "                        (2026-12-23T09:41:05 or 2026-12-23 09:41) by a mark\n"
           "                        added to FILE; reports leave voided passes out\n");
    text +=
        tr("  --class NAME          with --report: only the passes of class NAME (in any\n"
           "                        case)\n");
    text +=
        tr("  --since DAY           with --report: only the passes from DAY (2026-09-01 or\n"
           "                        2026.09.01.) on\n");
    text += tr("  --until DAY           with --report: only the passes up to DAY, inclusive\n");
    text +=
        tr("  --open-report         write the page of the results file that the settings\n"
           "                        name into ~/.cache/zumplek/ and open it\n");
    text +=
        tr("  --hash-word WHICH     read a word (restart or quit: which one it is for; or\n"
           "                        dashboard: the class server's dashboard key) and\n"
           "                        print the settings line that holds its hash, to keep\n"
           "                        the word out of the settings file\n");
    text +=
        tr("  --serve               serve the drill to the pupils' browsers on this network\n"
           "                        and keep their results (no window; ends with Ctrl+C)\n");
    text +=
        tr("  --listen HOST:PORT    with --serve: listen there instead of the setting LISTEN\n"
           "                        (0.0.0.0:8437)\n");
    text += tr("  --help                show this text and end\n");
    text += tr("  --version             show the program's version and end\n");
    text += '\n';
    text +=
        tr("Settings are searched in this order, the first file found is used:\n"
           "  the file given with --config,\n"
           "  $XDG_CONFIG_HOME/zumplek/zumplek.conf (~/.config/zumplek/zumplek.conf),\n"
           "  zumplek/zumplek.conf in each folder of $XDG_CONFIG_DIRS (/etc/xdg),\n"
           "  the zumplek.conf that comes with the program.\n");
    text += '\n';
    text +=
        tr("Exit codes: 0 the program was ended (quit word, break, window closed),\n"
           "            1 a start-up failure or a fatal error, 2 a bad command line;\n"
           "            with --report: 0 the summary was printed, 1 a file cannot be read\n"
           "            or is not a results file.\n");
    return text;
}

std::string version_text() {
    // The macro has to be a string literal or other C string for this to join. The result has no
    // line end, which version_notice() adds.
    return std::string("zumplek ") + ZUMPLEK_VERSION;
}

std::string version_notice() {
    std::string text = version_text() + "\n";
    text += "Copyright (C) 2026 ZUMPLEK developers\n";
    text += tr("License MIT: <https://opensource.org/licenses/MIT>.\n");
    text += tr("The built-in font is from Debian's console-data, under the GNU GPL version 2.\n");
    text +=
        tr("This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n");
    return text;
}

}  // namespace zumplek
