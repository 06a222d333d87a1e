// The passes a report shows, gathered from every file it reads: each pass once (the same date,
// time and name found in two files is one pass), grouped by class, in the order of the day
// within each class. A pass is held in 20 bytes; a name and a class label once each.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/report/report_tally.hpp"

namespace zumplek {

// One pass as the book holds it.
struct KeptPass {
    std::uint32_t day = 0;    // 20261225
    std::uint32_t clock = 0;  // 11500 for 01:15:00
    std::uint32_t pupil = 0;  // index into ReportBook::pupils
    std::uint32_t wrong = 0;  // bit i: question i + 1 answered wrong; bit 31: time ran out
    std::uint32_t facts = 0;  // the time in seconds, the errors, the mark and the answered count

    int error_count() const { return static_cast<int>((facts >> 19) & 0x1F); }
    int mark() const { return static_cast<int>((facts >> 24) & 0x7); }
    int answered() const { return static_cast<int>((facts >> 27) & 0x1F); }
    std::uint32_t seconds() const { return facts & 0x7FFFF; }
    bool time_up() const { return (wrong >> 31) != 0; }
    std::uint32_t wrong_symbols() const { return wrong & 0x3FFFFFFF; }
    // "2026-12-25T01:15:00", as the results file writes it.
    std::string date_time() const;
    // "00:05:12"
    std::string time_shown() const;
};

// A pupil over the term: a name in a class.
struct Pupil {
    std::uint32_t name = 0;        // index into ReportBook::names
    std::uint32_t class_name = 0;  // index into ReportBook::classes
};

// One class's passes (a range of ReportBook::passes) and their counts.
struct ReportedClass {
    std::string label;  // as first found; empty for passes written without a class
    std::size_t first = 0, end = 0;
    ReportTally tally;
};

// One line of a class's pupils over the term.
struct PupilLine {
    std::uint32_t pupil = 0;
    std::uint64_t passes = 0;
    int best = 0;                                       // the best mark (5 is best)
    int last = 0;                                       // the mark of the latest pass
    std::array<std::uint32_t, QUESTION_COUNT> wrong{};  // how often each symbol was wrong
};

// A pupil's wrong symbols over the term, most often first (ties in the table's order), with
// how often when more than once: "He ×3, Li ×2, Cl".
std::string wrong_over_term(const PupilLine& line);

// What one report holds at most, so that its memory stays bounded whatever it reads (about
// 110 MB at the very most): far above a school's whole record (30 pupils a class, a pass a day
// each for a year is some 6,000 passes a class), and above the largest file the benchmark
// reads (1.5 million passes in 100 MB).
inline constexpr std::size_t MOST_PASSES = 2'000'000;
inline constexpr std::size_t MOST_PUPILS = 200'000;        // a name in a class
inline constexpr std::size_t MOST_TEXT_BYTES = 32u << 20;  // the names and class labels

class ReportBook {
public:
    // Takes a pass the filter let through (after it, only ends are allowed). Returns false,
    // keeping nothing of it, when the book is full (MOST_PASSES, MOST_PUPILS, MOST_TEXT_BYTES).
    bool add(const ReportedPass& pass, int answered, bool time_up);
    // The same for the pass that pass_of() read from `row`, with the row's answered count and
    // whether time ran out.
    bool add(const ReportedPass& pass, const CsvRow& row);
    // Takes a void mark (void_mark_of()): the pass of that date, time and name is left out,
    // whichever file holds it. False, keeping nothing, when the book is full.
    bool add_void(std::string_view date_time, std::string_view name);
    // Sorts, leaves out the passes found twice and the voided ones, and groups them by class.
    void close();

    std::deque<KeptPass> passes;
    std::vector<std::string> names;
    std::vector<std::string> classes;  // the labels, as first found
    std::vector<Pupil> pupils;
    std::vector<ReportedClass> groups;  // after close(): in the order of their labels
    std::uint64_t twice = 0;            // passes left out, found a second time
    std::uint64_t voided = 0;           // passes left out, voided by the teacher
    ReportTally all;                    // every class together
    // Whether one pupil's name comes before another's in the lists of pupils; by the teacher's
    // locale (strcoll) when not set. The browser's page sets its own, as it has no locale.
    std::function<bool(const std::string&, const std::string&)> name_before;

    const std::string& name_of(const KeptPass& pass) const {
        return names[pupils[pass.pupil].name];
    }
    const std::string& class_of(const KeptPass& pass) const {
        return classes[pupils[pass.pupil].class_name];
    }
    // The pupils of a group by name, each with their passes, best and last mark.
    std::vector<PupilLine> pupil_lines(const ReportedClass& group) const;

private:
    // Looks texts up without making a string of each.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using TextIndex = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;
    std::uint32_t intern(TextIndex& index, std::vector<std::string>& store, std::string_view text);
    std::uint32_t class_index(std::string_view label);
    TextIndex name_index_, class_index_;
    std::unordered_map<std::uint64_t, std::uint32_t> pupil_index_;
    // The label of the pass before and its class: most passes follow one of their class.
    std::string last_label_;
    std::uint32_t last_class_ = 0;
    bool has_last_class_ = false;
    std::size_t text_bytes_ = 0;  // of `names` and `classes`
    // The passes the void marks name: the day, the clock and the name's index.
    std::vector<std::array<std::uint32_t, 3>> voids_;
    // Whether a new text of `bytes` fits, and counts it when it does.
    bool room_for_text(std::size_t bytes);
};

// The passes of `rows` (results rows without their header, as a store or the browser keeps
// them, each one row with its CRLF), counted as a report of a file counts them: each pass once,
// voided ones left out, rows that are no pass passed over. The book is closed.
ReportBook book_of_rows(const std::vector<std::string_view>& rows);

// A class label with its letters in lower case (Hungarian accented capitals too), so that "7.B"
// and "7.b" are one class.
std::string folded_label(std::string_view label);

// The day of --since and --until as "2026-12-01", from "2026-12-01", "2026.12.01." or
// "2026. 12. 01."; nothing when it is not a real day.
std::optional<std::string> report_day(std::string_view text);

// The moment of --void as ISO ("2026-12-23T09:41" or "2026-12-23T09:41:05"), from that or
// with a blank for the T; nothing when it is not a real moment.
std::optional<std::string> pass_moment(std::string_view text);

// The date and time as a reader of the teacher's language writes them, to the minute:
// "2026-12-25 01:15", in Hungarian "2026. 12. 25. 01:15".
std::string shown_date_time(std::string_view iso_date_time);

// A day ("2026-12-01") as the report writes days: in Hungarian "2026. 12. 01.".
std::string shown_day(std::string_view iso_day);

// The same for many dates: the translated form looked up once.
class DateTimeForm {
public:
    DateTimeForm();
    // Appends `iso_date_time` in the teacher's form to `out`.
    void append(std::string& out, std::string_view iso_date_time) const;

private:
    std::string form_;
};

// "yes" or "no" for a pass on which time ran out, in the teacher's language.
const char* time_up_text(bool time_up);

}  // namespace zumplek
