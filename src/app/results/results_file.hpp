// The results record for the teacher: one row of the results format (row_format.hpp) per pass,
// appended to the file RESULTS_FILE names. Only a regular file that is absent, empty or a results
// file is touched (a settings file or a device named by mistake is safe), under an exclusive flock,
// so that two programs on one file write one header and never mix their rows.
#pragma once

#include <cstddef>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/results/row_format.hpp"
#include "quiz/pass_record.hpp"

namespace zumplek {

// Why rows could not be appended to `file`, as a cause to put after its name, or nothing when
// they can: the file is absent in a folder the program may create files in (a link to nothing
// is followed to its folder), or it is a regular file the program may append to that is empty
// or begins with a header. Neither the file nor its folder may be writable by every account
// (a sticky folder excepted); a group may share them. Writes nothing.
std::optional<std::string> results_file_problem(const std::filesystem::path& file);

// A cause to warn of, or nothing: every account can read the file.
std::optional<std::string> results_file_warning(const std::filesystem::path& file);

// Appends `row` under an exclusive flock, to a file created with mode 0600 (0660 in a
// set-group-ID folder) when it does not exist (an existing file's mode is left alone): the
// header first when the file is empty, a line end first when its last row was cut off, and all
// of it in one write followed by fsync; a failed write is cut off again, so earlier rows are
// never harmed and no part of a row stays. When another file took the name while the lock was
// awaited, the row goes to that one. Refuses what results_file_problem() refuses. Returns what
// went wrong, or nothing when the row is on disk.
std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row);

// Where the rows that could not be saved went at the end: the rescue file, or why none could
// be written (the rows are then on standard error).
struct RescuedRows {
    std::size_t count = 0;
    std::filesystem::path file;         // empty when no rescue file could be written
    std::vector<std::string> failures;  // each place tried, "PATH: CAUSE"
};

// The recorder behind RESULTS_FILE. A row that cannot be written is reported on `errors` as
// "zumplek: cannot save the results in FILE: CAUSE" and held back, with its pass's own date
// and time: the rows held back are tried again, in their order and each once, before every
// later row and at every retry_unsaved(), and "saved now" is told when they are.
class ResultsFile final : public PassRecorder {
public:
    using Clock = std::function<std::time_t()>;
    ResultsFile(
        std::filesystem::path file, std::ostream& errors,
        Clock now = [] { return std::time(nullptr); }, std::string class_label = {});
    bool record(const PassRecord& pass) override;
    std::size_t retry_unsaved() override;
    std::size_t unsaved_count() const override { return unsaved_.size(); }
    // Appends the void mark of the pass last recorded (void_mark_row()), after every row held
    // back and as they are; told as a row is when it cannot be written.
    void void_last() override;
    const std::deque<std::string>& unsaved_rows() const { return unsaved_; }

    // At the end: the rows still held back go into a results file of their own beside the
    // record, FILE-unsaved-YYYYMMDD-HHMMSS.csv, or else into the program's data folder
    // (`data_folder`); written as the record is (locked, whole, synced).
    RescuedRows rescue_unsaved(const std::filesystem::path& data_folder);

private:
    // Writes the rows held back, in order, until one fails; returns the first failure.
    std::optional<std::string> save_unsaved();
    void tell_saved_now(std::size_t count);
    // Saves the rows held back and the one just added; tells a failure. True when all are saved.
    bool save_told();

    std::filesystem::path file_;
    std::ostream& errors_;
    std::string class_label_;
    Clock now_;
    std::deque<std::string> unsaved_;  // rows held back, oldest first
    // The pass last recorded, as its row holds it, until it is voided.
    std::optional<std::pair<std::string, std::string>> last_pass_;  // date and time, name
};

}  // namespace zumplek
