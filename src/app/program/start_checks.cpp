/*
 * Refuses a run by throwing StartCheckError at the first check that fails; returning normally
 * means that the check passed. The output check first lists the files the run reads, then holds
 * each output path against that one list before asking whether it can be written. The sound
 * capture comes first, then the trace, then the script's snapshots in their order.
 */
#include "app/program/start_checks.hpp"

#include <variant>
#include <vector>

#include "app/program/own_inputs.hpp"
#include "platform/files/output_file.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

// The files this run reads: none of them may be written over.
std::vector<OwnInput> own_inputs(const Settings& settings, const Script* script) {
    std::vector<OwnInput> inputs;
    inputs.push_back({tr("the settings file"), utf8_text(settings.file), settings.file_identity});
    if (script != nullptr) {
        inputs.push_back({tr("the script"), script->file_name, script->identity});
    }
    // The settings and the script bring the identity stored with them; the results file's is
    // looked up here, from its path.
    if (settings.results_file) {
        const std::string results = settings.results_file->string();
        inputs.push_back({tr("the results file"), results, identity_of(results)});
    }
    return inputs;
}

// Every file the run will write is checked at start, so that a bad path is found before the
// first pupil sits down.
void check_output(const std::vector<OwnInput>& inputs, const std::string& what,
                  const std::string& path) {
    std::string refusal;
    // The clash with an input is tested before the question of writing, so its cause is the one
    // told. A trace sent to the results file run.csv gives "cannot write the trace run.csv: it is
    // the results file, which the program reads".
    if (const auto input = overwritten_input(inputs, path)) {
        refusal = tr_fill("it is {input}, which the program reads", {{"input", input->what}});
    } else if (const auto reason = unwritable_reason(path)) {
        refusal = *reason;
    } else {
        return;
    }
    throw StartCheckError(
        tr_fill("cannot write {file}: {cause}", {{"file", what + " " + path}, {"cause", refusal}}));
}

}  // namespace

void check_key_source(const Script& script, bool input_redirected) {
    // A script without steps passes even with redirected input; the test for empty also guards
    // front() below, which needs a first line.
    if (!input_redirected || script.lines.empty()) return;
    throw StartCheckError(script.file_name + ":" +
                          std::to_string(script.lines.front().line_number) + ": " +
                          tr("standard input is a file or a pipe, so the keys come from it and no "
                             "line of the script would be played; give the keys in the script "
                             "with standard input not redirected (</dev/null), or leave the "
                             "script without steps"));
}

void check_outputs(const RunOptions& options, const Settings& settings, const Script* script,
                   const std::optional<std::string>& trace_file) {
    const std::vector<OwnInput> inputs = own_inputs(settings, script);
    if (options.audio_out) check_output(inputs, tr("the sound capture"), *options.audio_out);
    if (trace_file) check_output(inputs, tr("the trace"), *trace_file);
    if (script == nullptr) return;
    for (const ScriptLine& line : script->lines) {
        if (const auto* snapshot = std::get_if<ScriptSnapshot>(&line.step)) {
            try {
                check_output(inputs, tr("the snapshot"), snapshot->path);
            } catch (const StartCheckError& failure) {
                // The message gains the script's place, as in "lesson.txt:12: cannot write the
                // snapshot ...", since a script can hold many snapshots and the path alone would
                // not lead to the step.
                throw StartCheckError(script->file_name + ":" + std::to_string(line.line_number) +
                                      ": " + failure.what());
            }
        }
    }
}

}  // namespace zumplek
