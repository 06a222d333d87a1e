/*
 * Takes a run from its arguments to an exit code. Help, the version and the report are answered
 * without reading settings or opening a platform; a drill reads the settings, opens the results
 * file if one is set, then the platform, then the console on top of it. The drill's end arrives as
 * an exception, which run_drill turns into an exit code through the console. Start-up failures and
 * platform errors travel on to run_program, which prints them and returns 1.
 */
#include "app/program_entry.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/results_file.hpp"
#include "app/results_report.hpp"
#include "app/settings.hpp"
#include "app/teacher_language.hpp"
#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "console/line_input.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/headless/script.hpp"
#include "platform/redirected_input.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "quiz/quiz_driver.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;

// A start-up step failed; what() is the message after "zumplek: ".
class StartFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void report_failure(const std::string& message) {
    std::cerr << "zumplek: " << message << '\n' << std::flush;
}

// An explicit config_file goes into the search beside the program's folder; a settings error
// becomes a StartFailure with its text unchanged.
Settings read_settings(const RunOptions& options) {
    SettingsSearch search;
    if (options.config_file) search.config_file = *options.config_file;
    search.program_dir = running_program_dir();
    try {
        return find_settings(search);
    } catch (const SettingsError& error) {
        throw StartFailure(error.what());
    }
}

// Standard input, when it is redirected: the platform then reads the keys from it.
std::optional<int> redirected_input_fd() {
    // Nothing means that the platform gets no descriptor to read keys from.
    if (!is_redirected(STANDARD_INPUT)) return std::nullopt;
    return STANDARD_INPUT;
}

// The caller owns the platform. A headless run needs options.script_file set, as it is
// dereferenced here; a script that cannot be loaded stops the start before any platform is made.
std::unique_ptr<Platform> open_platform(const RunOptions& options, const Settings& settings) {
    if (options.backend == Backend::headless) {
        HeadlessOptions headless;
        try {
            headless.script = load_script(*options.script_file);
        } catch (const ScriptError& error) {
            throw StartFailure(error.what());
        }
        headless.audio_out = options.audio_out;
        headless.input_fd = redirected_input_fd();
        return make_headless_platform(std::move(headless));
    }
    SdlOptions sdl;
    // Either the option or the setting is enough for the full screen.
    sdl.fullscreen = options.window_size == WindowSize::fullscreen || settings.fullscreen;
    sdl.audio_out = options.audio_out;
    sdl.input_fd = redirected_input_fd();
    // An opt-in timing trace for the benchmarks, never shown to the user.
    if (const char* trace = std::getenv("ZUMPLEK_TRACE"); trace != nullptr && *trace != '\0') {
        // A variable set to an empty text counts as not set.
        sdl.trace_file = trace;
    }
    try {
        return make_sdl_platform(sdl);
    } catch (const DisplayError& error) {
        throw StartFailure(tr_fill("cannot open the display: {cause}", {{"cause", error.what()}}));
    }
}

ConsoleStreams console_streams() {
    ConsoleStreams streams;
    streams.input_redirected = is_redirected(STANDARD_INPUT);
    streams.output_redirected = is_redirected(STANDARD_OUTPUT);
    streams.output = stdout;
    return streams;
}

// The drill, and the end it reaches; returns the exit code.
int run_drill(Console& console, const OperatorWords& words, PassRecorder& recorder) {
    // Each handler asks the console to end in its own way, or takes the code ProgramEnded already
    // carries. PlatformError has no handler of its own here, because the console's ending would
    // need the platform that has just failed; run() deals with it.
    try {
        run_quiz(console, words, recorder);
    } catch (const ProgramEnded& ended) {
        return ended.exit_code;
    } catch (const BreakRequested&) {
        return console.end_after_break();
    } catch (const FatalError& error) {
        return console.end_after_fatal_error(error.what());
    } catch (const QuitRequested&) {
        return console.end_after_quit();
    }
}

int run(const RunOptions& options) {
    const Settings settings = read_settings(options);
    // Declared ahead of the platform and the console, so the recorder outlives both: locals are
    // destroyed in reverse order, the console first, then the platform it refers to, then the
    // results file.
    NoPassRecorder no_record;
    std::optional<ResultsFile> results_file;
    if (settings.results_file) results_file.emplace(*settings.results_file, std::cerr);
    // The cast gives both branches one type, so the reference binds to the existing recorder and
    // nothing is copied.
    PassRecorder& recorder = results_file ? static_cast<PassRecorder&>(*results_file) : no_record;
    const std::unique_ptr<Platform> platform = open_platform(options, settings);
    Console console(*platform, console_streams());
    try {
        return run_drill(console, settings.words, recorder);
    } catch (const PlatformError&) {
        // The tones must be stopped here, while the console and the platform still exist;
        // unwinding out of run() destroys both. A second PlatformError from stopping them is
        // dropped, so that the throw below passes on the first one, which tells the real cause.
        try {
            console.stop_tones();  // the device goes back with the platform, silent first
        } catch (const PlatformError&) {
        }
        throw;
    }
}

}  // namespace

int run_program(std::span<char* const> arguments) {
    // Comes before the command line is parsed, so that its error messages, the help and the
    // version notice can already be in the teacher's language.
    set_up_teacher_language(running_program_dir());
    std::vector<std::string_view> words;
    // Starts at 1 to skip the program's name; an empty span gives no words. The views point into
    // main's own arguments, which last for the whole run.
    for (std::size_t i = 1; i < arguments.size(); ++i) words.emplace_back(arguments[i]);
    const CommandLine command_line = parse_command_line(words);
    if (const auto* error = std::get_if<CommandLineError>(&command_line)) {
        report_failure(error->message);
        std::cerr << tr("Try 'zumplek --help' for the options.") << '\n';
        return EXIT_BAD_COMMAND_LINE;
    }
    if (std::holds_alternative<ShowHelp>(command_line)) {
        std::cout << usage_text() << std::flush;
        return EXIT_OK;
    }
    if (std::holds_alternative<ShowVersion>(command_line)) {
        std::cout << version_notice() << std::flush;
        return EXIT_OK;
    }
    if (const auto* report = std::get_if<ShowReport>(&command_line)) {
        // The report's own result becomes the exit code, and its errors go to standard error.
        return run_report(report->results_file, std::cout, std::cerr);
    }
    try {
        // The other alternatives have returned by now, so std::get finds RunOptions.
        return run(std::get<RunOptions>(command_line));
    } catch (const StartFailure& failure) {
        report_failure(failure.what());
    } catch (const PlatformError& error) {
        report_failure(error.what());
    } catch (const std::exception& error) {
        report_failure(error.what());
    }
    // Reached only from the handlers above, once the message is printed; a drill that came to its
    // end has already returned its code.
    return EXIT_FAILURE_AT_START;
}

}  // namespace zumplek
