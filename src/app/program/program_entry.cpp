#include "app/program/program_entry.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/program/command_line.hpp"
#include "app/program/hash_word_command.hpp"
#include "app/program/start_checks.hpp"
#include "app/program/teacher_language.hpp"
#include "app/report/open_report.hpp"
#include "app/report/results_report.hpp"
#include "app/results/results_file.hpp"
#include "app/results/results_path.hpp"
#include "app/server/class_server.hpp"
#include "app/server/results_store.hpp"
#include "app/server/served_page.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "console/console.hpp"
#include "console/console_errors.hpp"
#include "console/line_input.hpp"
#include "platform/files/checked_output.hpp"
#include "platform/files/redirected_input.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/headless/script.hpp"
#include "platform/sdl/message_box.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "quiz/drill_run.hpp"
#include "quiz/quiz_driver.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

// A start-up step failed; what() is the message after "zumplek: ".
class StartFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void report_failure(const std::string& message) {
    std::cerr << "zumplek: " << message << '\n' << std::flush;
}

// A failure at start, on standard error and, when that is no terminal (the program was started
// from the desktop's menu), also in a message box; a headless run never opens one.
void report_start_failure(const RunOptions& options, const std::string& message) {
    report_failure(message);
    if (options.backend == Backend::headless || ::isatty(STANDARD_ERROR)) return;
    show_message_box(tr("ZUMPLEK cannot start"), message);
}

// At the end, the rows the record could not take go into a rescue file, named where the teacher
// reads (standard error, and a message box when that is no terminal); when not even that can
// be written they are given whole on standard error. Returns whether they are kept somewhere.
bool rescue_unsaved_rows(const RunOptions& options, ResultsFile& results_file,
                         const std::filesystem::path& file) {
    const auto folder = results_path(
        {}, [](const char* name) { return static_cast<const char*>(std::getenv(name)); });
    const auto* data_folder = std::get_if<std::filesystem::path>(&folder);
    const RescuedRows rescued = results_file.rescue_unsaved(data_folder ? *data_folder : "");
    std::string message;
    if (!rescued.file.empty()) {
        message =
            tr_n_fill("{count} result could not be saved in {file}; it is kept in {rescue}",
                      "{count} results could not be saved in {file}; they are kept in {rescue}",
                      rescued.count,
                      {{"count", std::to_string(rescued.count)},
                       {"file", terminal_safe(file.string())},
                       {"rescue", terminal_safe(rescued.file.string())}});
    } else {
        message = tr_n_fill(
            "{count} result could not be saved in {file}, nor beside it; here it is:",
            "{count} results could not be saved in {file}, nor beside it; here they are:",
            rescued.count,
            {{"count", std::to_string(rescued.count)}, {"file", terminal_safe(file.string())}});
        for (const std::string& failure : rescued.failures)
            message += "\n  " + terminal_safe(failure);
    }
    report_failure(message);
    if (rescued.file.empty()) {
        for (const std::string& row : results_file.unsaved_rows()) std::cerr << row;
        std::cerr << std::flush;
    }
    if (options.backend != Backend::headless && !::isatty(STANDARD_ERROR)) {
        show_message_box(tr("ZUMPLEK: results not saved"), message);
    }
    return !rescued.file.empty();
}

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

ConsoleStreams console_streams() {
    ConsoleStreams streams;
    streams.input_redirected = is_redirected(STANDARD_INPUT);
    streams.output_redirected = is_redirected(STANDARD_OUTPUT);
    streams.output = stdout;
    return streams;
}

Script read_script(const std::string& path) {
    try {
        return load_script(path);
    } catch (const ScriptError& error) {
        throw StartFailure(error.what());
    }
}

// Standard input, when it is redirected and still holds the keys: the platform then reads
// them from it.
std::optional<int> redirected_input_fd(const ConsoleStreams& streams) {
    if (!streams.input_redirected) return std::nullopt;
    return STANDARD_INPUT;
}

// An opt-in timing trace for the benchmarks, never shown to the user; only a window writes it.
std::optional<std::string> trace_file(const RunOptions& options) {
    const char* trace = std::getenv("ZUMPLEK_TRACE");
    if (options.backend == Backend::headless || trace == nullptr || *trace == '\0') return {};
    return trace;
}

std::unique_ptr<Platform> open_platform(const RunOptions& options, const Settings& settings,
                                        const ConsoleStreams& streams, std::optional<Script> script,
                                        const std::optional<std::string>& trace) {
    if (options.backend == Backend::headless) {
        HeadlessOptions headless;
        headless.script = std::move(*script);
        headless.audio_out = options.audio_out;
        headless.volume = settings.volume;
        headless.input_fd = redirected_input_fd(streams);
        return make_headless_platform(std::move(headless));
    }
    SdlOptions sdl;
    sdl.fullscreen = starts_in_full_screen(options.window_size, settings.fullscreen);
    sdl.lock = settings.lock;
    sdl.audio_out = options.audio_out;
    sdl.volume = settings.volume;
    sdl.input_fd = redirected_input_fd(streams);
    sdl.trace_file = trace;
    try {
        return make_sdl_platform(sdl);
    } catch (const DisplayError& error) {
        throw StartFailure(tr_fill("cannot open the display: {cause}", {{"cause", error.what()}}));
    }
}

int run(const RunOptions& options) {
    Settings settings = read_settings(options);
    if (settings.results_file) {
        // Checked now, so that the teacher learns of a bad path before the first pupil sits
        // down; from here on the path is the one the rows go to.
        const auto path = checked_results_file(*settings.results_file);
        if (const auto* why = std::get_if<std::string>(&path)) throw StartFailure(*why);
        settings.results_file = std::get<std::filesystem::path>(path);
        if (const auto why = results_file_warning(*settings.results_file)) {
            report_failure(tr_fill(
                "warning: RESULTS_FILE {file}: {cause}",
                {{"file", terminal_safe(settings.results_file->string())}, {"cause", *why}}));
        }
    }
    ConsoleStreams streams = console_streams();
    // Settings or a script read from standard input have taken it: no keys come from there.
    if (settings.file_identity && settings.file_identity == identity_of("/dev/stdin")) {
        streams.input_redirected = false;
    }
    std::optional<Script> script;
    if (options.backend == Backend::headless) {
        script = read_script(*options.script_file);
        if (script->from_standard_input) streams.input_redirected = false;
        check_key_source(*script, streams.input_redirected);
    }
    const std::optional<std::string> trace = trace_file(options);
    check_outputs(options, settings, script ? &*script : nullptr, trace);
    NoPassRecorder no_record;
    std::optional<ResultsFile> results_file;
    if (settings.results_file) {
        results_file.emplace(
            *settings.results_file, std::cerr, [] { return std::time(nullptr); },
            settings.class_label);
    }
    PassRecorder& recorder = results_file ? static_cast<PassRecorder&>(*results_file) : no_record;
    const std::unique_ptr<Platform> platform =
        open_platform(options, settings, streams, std::move(script), trace);
    Console console(*platform, streams);
    int exit_code = EXIT_OK;
    console.set_break_keys(settings.lock ? BreakKeys::ignored : BreakKeys::end_input);
    try {
        exit_code = run_drill(console, settings.words, recorder);
    } catch (const PlatformError&) {
        try {
            console.stop_tones();  // the device goes back with the platform, silent first
        } catch (const PlatformError&) {
        }
        throw;
    }
    platform->finish();  // the capture in its place, or a failure with exit code 1
    if (results_file && results_file->unsaved_count() > 0 &&
        !rescue_unsaved_rows(options, *results_file, *settings.results_file)) {
        return EXIT_FAILURE;
    }
    return exit_code;
}

// The rows of a class server's store as a results file that only this process sees.
class StoreCopy {
public:
    explicit StoreCopy(const std::filesystem::path& store) {
        fd_ = ::memfd_create("zumplek-store", MFD_CLOEXEC);
        if (fd_ < 0) throw StoreError(store.string() + ": " + std::strerror(errno));
        ResultsStore opened(store);
        bool written = true;
        opened.export_csv([&](std::string_view piece) {
            while (written && !piece.empty()) {
                const ssize_t n = ::write(fd_, piece.data(), piece.size());
                if (n <= 0)
                    written = false;
                else
                    piece.remove_prefix(static_cast<std::size_t>(n));
            }
        });
        if (!written) throw StoreError(store.string() + ": " + std::strerror(errno));
    }
    ~StoreCopy() { ::close(fd_); }
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// Writes `text` to standard output; exit code 0, or 1 with a message when it cannot be written.
int print_and_end(const std::string& text) {
    CheckedOutput out;
    out.stream() << text;
    std::string error;
    if (out.finish(error)) return EXIT_OK;
    report_failure(error);
    return EXIT_FAILURE_AT_START;
}

}  // namespace

int run_program(std::span<char* const> arguments) {
    set_up_teacher_language(running_program_dir());
    std::vector<std::string_view> words;
    for (std::size_t i = 1; i < arguments.size(); ++i) words.emplace_back(arguments[i]);
    const CommandLine command_line = parse_command_line(words);
    if (const auto* error = std::get_if<CommandLineError>(&command_line)) {
        report_failure(error->message);
        std::cerr << tr("Try 'zumplek --help' for the options.") << '\n';
        return EXIT_BAD_COMMAND_LINE;
    }
    if (std::holds_alternative<ShowHelp>(command_line)) return print_and_end(usage_text());
    if (std::holds_alternative<ShowVersion>(command_line)) {
        return print_and_end(version_notice());
    }
    if (const auto* report = std::get_if<ShowReport>(&command_line)) {
        ReportRequest request;
        request.results_files.assign(report->results_files.begin(), report->results_files.end());
        if (report->html_file) request.html_file = *report->html_file;
        if (report->xlsx_file) request.xlsx_file = *report->xlsx_file;
        request.filter = {report->class_name, report->since, report->until};
        request.void_pass = report->void_pass;
        // A class server's store is reported from its rows in the results file's form.
        std::vector<std::unique_ptr<StoreCopy>> copies;
        for (auto& file : request.results_files) {
            if (file == "-" || !looks_like_database(file)) continue;
            try {
                copies.push_back(std::make_unique<StoreCopy>(file));
            } catch (const StoreError& error) {
                report_failure(error.what());
                return EXIT_FAILURE_AT_START;
            }
            request.shown_names[copies.back()->path()] = file.string();
            file = copies.back()->path();
        }
        // Every write to standard output checked; a failure seen only at the end still ends 1.
        CheckedOutput out;
        const int code = run_report(request, out.stream(), std::cerr);
        std::string error;
        if (!out.finish(error) && code == EXIT_OK) {
            report_failure(error);
            return EXIT_FAILURE_AT_START;
        }
        return code;
    }
    if (const auto* open = std::get_if<OpenReport>(&command_line)) {
        // Started from the desktop's menu, standard error goes nowhere the teacher looks: the
        // reason also shows in a message box.
        const auto show = [](const std::string& message) {
            if (!::isatty(STANDARD_ERROR)) {
                show_message_box(tr("ZUMPLEK cannot show the results"), message);
            }
        };
        RunOptions options;
        options.config_file = open->config_file;
        try {
            const Settings settings = read_settings(options);
            std::ostringstream errors;
            const int code = open_report(settings.results_file, errors);
            std::cerr << errors.str() << std::flush;
            // The box tells the failure, the last line (warnings of skipped rows come first).
            std::string message = errors.str();
            while (message.ends_with('\n')) message.pop_back();
            message.erase(0, message.find_last_of('\n') + 1);
            if (message.starts_with("zumplek: ")) message.erase(0, 9);
            if (code != 0 && !message.empty()) show(message);
            return code;
        } catch (const StartFailure& failure) {
            report_failure(failure.what());
            show(failure.what());
            return EXIT_FAILURE_AT_START;
        }
    }
    if (const auto* serve = std::get_if<Serve>(&command_line)) {
        RunOptions options;
        options.config_file = serve->config_file;
        try {
            ServerSetup setup;
            setup.settings = read_settings(options);
            // The certificate and its key may be named beside the settings file.
            for (auto* file : {&setup.settings.tls_cert, &setup.settings.tls_key}) {
                if (*file && file->value().is_relative()) {
                    *file = setup.settings.file.parent_path() / file->value();
                }
            }
            setup.listen =
                serve->listen ? *parse_listen_address(*serve->listen) : setup.settings.listen;
            const auto store = results_path("zumplek.sqlite", [](const char* name) {
                return static_cast<const char*>(std::getenv(name));
            });
            if (const auto* why = std::get_if<std::string>(&store)) throw StartFailure(*why);
            setup.store_file = std::get<std::filesystem::path>(store);
            setup.database = setup.settings.results_db;
            const auto places = page_places(running_program_dir(), std::getenv("ZUMPLEK_PAGE"));
            std::string searched;
            for (const auto& place : places) {
                std::error_code ignored;
                if (std::filesystem::is_regular_file(place, ignored)) {
                    setup.page_file = place;
                    break;
                }
                searched += "\n  " + place.string();
            }
            if (setup.page_file.empty()) {
                throw StartFailure(tr("the browser edition's page (zumplek.html) is in none of "
                                      "these places:") +
                                   searched);
            }
            return run_class_server(setup, std::cout, std::cerr);
        } catch (const StartFailure& failure) {
            report_failure(failure.what());
            return EXIT_FAILURE_AT_START;
        }
    }
    if (const auto* hash = std::get_if<HashWord>(&command_line)) {
        // The line is the only thing the command gives: a write that fails is no success.
        CheckedOutput out;
        const int code = run_hash_word(hash->purpose, STANDARD_INPUT, out.stream(), std::cerr);
        std::string error;
        if (!out.finish(error) && code == EXIT_OK) {
            report_failure(error);
            return EXIT_FAILURE_AT_START;
        }
        return code;
    }
    const RunOptions& options = std::get<RunOptions>(command_line);
    try {
        return run(options);
    } catch (const StartFailure& failure) {
        report_start_failure(options, failure.what());
    } catch (const DisplayLost& error) {
        report_failure(error.what());  // no box: the display is gone, or its window
    } catch (const PlatformError& error) {
        report_start_failure(options, error.what());
    } catch (const std::exception& error) {
        report_start_failure(options, error.what());
    }
    return EXIT_FAILURE_AT_START;
}

}  // namespace zumplek
