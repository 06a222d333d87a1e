/*
 * Packs passes into small records that refer to names, classes and pupils by index, removes
 * repeated and voided ones, and groups the rest by class with their tallies; further functions
 * parse and format days, moments and labels. add() and add_void() check the limits and store;
 * close() must come after the last of them, because it sorts, filters and fills `groups`, whose
 * ranges pupil_lines() then reads. The indices hold because the code here only appends to `names`,
 * `classes` and `pupils`.
 */
#include "app/report/report_book.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <variant>

#include "text/translation.hpp"

namespace zumplek {

namespace {

// Checks nothing: the caller must know that `text` has `count` digits from `at` on.
std::uint32_t digits_at(std::string_view text, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The day (20261225) and the clock (11500 for 01:15:00) of "2026-12-25T01:15:00".
std::uint32_t day_of(std::string_view when) {
    return digits_at(when, 0, 4) * 10000 + digits_at(when, 5, 2) * 100 + digits_at(when, 8, 2);
}
std::uint32_t clock_of(std::string_view when) {
    return digits_at(when, 11, 2) * 10000 + digits_at(when, 14, 2) * 100 + digits_at(when, 17, 2);
}

// Appends `value` as `count` digits, with leading zeros (millions of rows: no printf).
void append_digits(std::string& out, std::uint32_t value, std::size_t count) {
    // Ten digits are the most a 32-bit value has, so `count` may not be above 10.
    char digits[10];
    // Filled from the right, so a value too long for `count` loses its leading digits: 123 in two
    // digits gives "23".
    for (std::size_t i = count; i-- > 0; value /= 10)
        digits[i] = static_cast<char>('0' + value % 10);
    out.append(digits, count);
}

}  // namespace

std::string KeptPass::date_time() const {
    std::string text;
    text.reserve(19);
    append_digits(text, day / 10000, 4);
    text += '-';
    // 20261225 / 100 is 202612, and % 100 leaves the month, 12. The clock is taken apart the same
    // way.
    append_digits(text, day / 100 % 100, 2);
    text += '-';
    append_digits(text, day % 100, 2);
    text += 'T';
    append_digits(text, clock / 10000, 2);
    text += ':';
    append_digits(text, clock / 100 % 100, 2);
    text += ':';
    append_digits(text, clock % 100, 2);
    return text;
}

std::string KeptPass::time_shown() const {
    // 312 seconds give 312 / 3600 = 0, 312 / 60 % 60 = 5 and 312 % 60 = 12, so "00:05:12".
    const std::uint32_t all = seconds();
    std::string text;
    text.reserve(8);
    append_digits(text, all / 3600, 2);
    text += ':';
    append_digits(text, all / 60 % 60, 2);
    text += ':';
    append_digits(text, all % 60, 2);
    return text;
}

// A text's number is its position in `store`, so the size is read before the text is appended.
// Index and store each own a copy, so `text` need not outlive the call.
std::uint32_t ReportBook::intern(TextIndex& index, std::vector<std::string>& store,
                                 std::string_view text) {
    if (const auto found = index.find(text); found != index.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(store.size());
    index.emplace(std::string(text), number);
    store.emplace_back(text);
    return number;
}

std::uint32_t ReportBook::class_index(std::string_view label) {
    // The flag is needed because `last_label_` starts out empty, and an empty label is a real one:
    // that of passes without a class.
    if (has_last_class_ && label == last_label_) return last_class_;
    // Labels that differ only in case are one class, shown as first found.
    const std::string folded = folded_label(label);
    auto found = class_index_.find(std::string_view(folded));
    if (found == class_index_.end()) {
        found = class_index_.emplace(folded, static_cast<std::uint32_t>(classes.size())).first;
        classes.emplace_back(label);
    }
    // Kept as spelled, not folded: "7.B" after "7.b" misses this shortcut but reaches the same
    // class through the index.
    last_label_.assign(label);
    last_class_ = found->second;
    has_last_class_ = true;
    return last_class_;
}

bool ReportBook::add(const ReportedPass& pass, int answered, bool time_up) {
    // A new name and a new label may each be needed: both must fit before either is kept.
    const bool new_name = name_index_.find(pass.name) == name_index_.end();
    const bool new_label =
        !(has_last_class_ && pass.class_name == last_label_) &&
        class_index_.find(std::string_view(folded_label(pass.class_name))) == class_index_.end();
    // Each text is kept twice: as its index's key and in its list.
    const std::size_t more_text =
        2 * ((new_name ? pass.name.size() : 0) + (new_label ? pass.class_name.size() : 0));
    // room_for_text() stands last because it counts the bytes as soon as they fit; a pass refused
    // by an earlier test must not have used up any. A new name of 10 bytes under a known label
    // asks for 20.
    if (passes.size() + voids_.size() >= MOST_PASSES || pupils.size() >= MOST_PUPILS ||
        !room_for_text(more_text)) {
        return false;
    }
    const std::uint32_t name = intern(name_index_, names, pass.name);
    const std::uint32_t class_name = class_index(pass.class_name);
    // The name fills the upper 32 bits and the class the lower, so one name in two classes makes
    // two pupils.
    const std::uint64_t key = (static_cast<std::uint64_t>(name) << 32) | class_name;
    const auto [pupil, new_pupil] =
        pupil_index_.try_emplace(key, static_cast<std::uint32_t>(pupils.size()));
    // The index entry already holds the old size of `pupils`, so the new pupil must be appended
    // right here to land at that position.
    if (new_pupil) pupils.push_back({name, class_name});

    const std::string_view when = pass.date_time;
    const std::string_view time = pass.time_shown;
    KeptPass kept;
    kept.day = day_of(when);
    kept.clock = clock_of(when);
    kept.pupil = pupil->second;
    // Bit 31 is free for the flag because wrong_symbols() reads only the lower 30 bits.
    kept.wrong = pass.wrong | (time_up ? 1U << 31 : 0U);
    const std::uint32_t seconds =
        digits_at(time, 0, 2) * 3600 + digits_at(time, 3, 2) * 60 + digits_at(time, 6, 2);
    // Seconds take bits 0 to 18, errors 19 to 23, the mark 24 to 26 and the answered count 27 to
    // 31, as the getters of KeptPass read them. Even 99:59:59, which is 359,999 seconds, stays
    // below 2^19 = 524,288. A value too wide for its field would spill into the next, so errors
    // and answered may reach 31 at most and the mark 7.
    kept.facts = seconds | static_cast<std::uint32_t>(pass.error_count) << 19 |
                 static_cast<std::uint32_t>(pass.mark) << 24 |
                 static_cast<std::uint32_t>(answered) << 27;
    passes.push_back(kept);
    return true;
}

bool ReportBook::add(const ReportedPass& pass, const CsvRow& row) {
    // pass_of() has checked both cells.
    int answered = 0;
    for (const char c : row.cells[5]) answered = answered * 10 + (c - '0');
    return add(pass, answered, row.cells[6] == TIME_UP_YES);
}

// Changes the count when it returns true, so ask once for each text and store the text afterwards.
bool ReportBook::room_for_text(std::size_t bytes) {
    if (text_bytes_ + bytes > MOST_TEXT_BYTES) return false;
    text_bytes_ += bytes;
    return true;
}

// The name is interned even if no pass has it yet, so a mark may come before the pass it voids.
// Marks and passes share the MOST_PASSES limit.
bool ReportBook::add_void(std::string_view date_time, std::string_view name) {
    const bool new_name = name_index_.find(name) == name_index_.end();
    if (passes.size() + voids_.size() >= MOST_PASSES ||
        !room_for_text(new_name ? 2 * name.size() : 0)) {
        return false;
    }
    voids_.push_back({day_of(date_time), clock_of(date_time), intern(name_index_, names, name)});
    return true;
}

// Repeats go before voided passes, so a voided pass found in two files adds one to `twice` and one
// to `voided`. Tallies come last, over the passes that remain.
void ReportBook::close() {
    // The same pass twice: the same moment and the same name, whatever its class.
    const auto same_moment = [](const KeptPass& a, const KeptPass& b) {
        return a.day == b.day && a.clock == b.clock;
    };
    // std::unique compares neighbours only, so passes of one moment and one name must first stand
    // side by side.
    std::sort(passes.begin(), passes.end(), [&](const KeptPass& a, const KeptPass& b) {
        if (a.day != b.day) return a.day < b.day;
        if (a.clock != b.clock) return a.clock < b.clock;
        const Pupil& pupil_a = pupils[a.pupil];
        const Pupil& pupil_b = pupils[b.pupil];
        // Of a pass found under two classes, the one first found is kept.
        if (pupil_a.name != pupil_b.name) return pupil_a.name < pupil_b.name;
        return pupil_a.class_name < pupil_b.class_name;
    });
    const auto end = std::unique(passes.begin(), passes.end(), [&](const auto& a, const auto& b) {
        return same_moment(a, b) && pupils[a.pupil].name == pupils[b.pupil].name;
    });
    twice = static_cast<std::uint64_t>(passes.end() - end);
    passes.erase(end, passes.end());

    // A voided pass is left out: its mark names its moment and its name.
    std::sort(voids_.begin(), voids_.end());
    const auto kept_end = std::remove_if(passes.begin(), passes.end(), [&](const KeptPass& p) {
        return std::binary_search(
            voids_.begin(), voids_.end(),
            std::array<std::uint32_t, 3>{p.day, p.clock, pupils[p.pupil].name});
    });
    voided = static_cast<std::uint64_t>(passes.end() - kept_end);
    passes.erase(kept_end, passes.end());

    // The classes in the order of their labels ("7.a" before "7.b"), passes without a class last.
    std::vector<std::uint32_t> order(classes.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // With just one of the two labels empty, a goes first exactly when b is the empty one.
        if (classes[a].empty() != classes[b].empty()) return classes[b].empty();
        return folded_label(classes[a]) < folded_label(classes[b]);
    });
    std::vector<std::uint32_t> rank(classes.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    // No two passes are alike any more, so this order is whole (and needs no extra memory).
    std::sort(passes.begin(), passes.end(), [&](const KeptPass& a, const KeptPass& b) {
        const std::uint32_t rank_a = rank[pupils[a.pupil].class_name];
        const std::uint32_t rank_b = rank[pupils[b.pupil].class_name];
        if (rank_a != rank_b) return rank_a < rank_b;
        if (a.day != b.day) return a.day < b.day;
        if (a.clock != b.clock) return a.clock < b.clock;
        return pupils[a.pupil].name < pupils[b.pupil].name;
    });

    groups.clear();
    all = ReportTally{};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const std::uint32_t class_name = pupils[passes[i].pupil].class_name;
        // The sort has put each class's passes together, so a change of class from the pass before
        // opens a new group. A class left without passes gets none.
        if (groups.empty() || i == 0 || pupils[passes[i - 1].pupil].class_name != class_name) {
            groups.push_back({classes[class_name], i, i, {}});
        }
        ReportedClass& group = groups.back();
        // Ranges are half open: a group opened at i = 4 with three passes ends up with first 4 and
        // end 7.
        group.end = i + 1;
        const KeptPass& pass = passes[i];
        group.tally.add_pass(pass.mark(), pass.wrong_symbols());
        all.add_pass(pass.mark(), pass.wrong_symbols());
    }
}

ReportBook book_of_rows(const std::vector<std::string_view>& rows) {
    ReportBook book;
    for (const std::string_view text : rows) {
        for (const CsvRow& row : parse_csv(text)) {
            // Void marks are told apart before the row is read as a pass. They are only collected
            // here and take effect in close(), so their place among the rows does not matter.
            if (const auto mark = void_mark_of(row)) {
                book.add_void(mark->date_time, mark->name);
                continue;
            }
            const auto pass = pass_of(row);
            if (const auto* reported = std::get_if<ReportedPass>(&pass)) {
                book.add(*reported, row);
            }
        }
    }
    book.close();
    return book;
}

// Needs a group made by close(): `last` is right only because the passes of a group run from the
// earliest to the latest.
std::vector<PupilLine> ReportBook::pupil_lines(const ReportedClass& group) const {
    std::map<std::uint32_t, PupilLine> lines;  // by pupil; the passes come in order of the day
    for (std::size_t i = group.first; i < group.end; ++i) {
        const KeptPass& pass = passes[i];
        PupilLine& line = lines[pass.pupil];
        line.pupil = pass.pupil;
        ++line.passes;
        line.best = std::max(line.best, pass.mark());
        // Overwritten by each pass, so the mark of the latest one remains.
        line.last = pass.mark();
        for (std::size_t q = 0; q < line.wrong.size(); ++q) {
            // Adds bit q of the mask: wrong symbols of binary 101 raise the counts at q = 0 and q
            // = 2 by one.
            line.wrong[q] += (pass.wrong_symbols() >> q) & 1U;
        }
    }
    // The map is ordered by pupil index, that is by first appearance, so the lines are sorted
    // again by name.
    std::vector<PupilLine> sorted;
    for (const auto& [pupil, line] : lines) sorted.push_back(line);
    std::sort(sorted.begin(), sorted.end(), [&](const PupilLine& a, const PupilLine& b) {
        const std::string& name_a = names[pupils[a.pupil].name];
        const std::string& name_b = names[pupils[b.pupil].name];
        if (name_before) return name_before(name_a, name_b);
        // In the order of the teacher's locale: "Ács" beside "Adél" in Hungarian.
        return std::strcoll(name_a.c_str(), name_b.c_str()) < 0;
    });
    return sorted;
}

std::string wrong_over_term(const PupilLine& line) {
    std::vector<std::size_t> order;
    for (std::size_t q = 0; q < line.wrong.size(); ++q) {
        if (line.wrong[q] > 0) order.push_back(q);
    }
    // The sort must be stable: `order` was filled by rising q, and equal counts have to keep that
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return line.wrong[a] > line.wrong[b]; });
    std::string text;
    for (const std::size_t q : order) {
        if (!text.empty()) text += ", ";
        text += ELEMENT_QUESTIONS[q].symbol.bytes();
        if (line.wrong[q] > 1) text += " ×" + std::to_string(line.wrong[q]);
    }
    return text;
}

// Works on UTF-8 bytes in place, so the length stays the same. É (C3 89) becomes é (C3 A9) by
// adding 0x20 to its second byte, and Ő (C5 90) becomes ő (C5 91) by adding 1. Other letters
// beyond ASCII are left as they are.
std::string folded_label(std::string_view label) {
    std::string folded(label);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        // Read as unsigned, because a plain char may be signed and would then never equal 0xC3 or
        // 0xC5.
        auto& c = reinterpret_cast<unsigned char&>(folded[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        // The last byte has no follower, so a lead byte cut off at the end is left alone.
        if (i + 1 >= folded.size()) continue;
        auto& next = reinterpret_cast<unsigned char&>(folded[i + 1]);
        // Latin-1 capitals (Á, É, Í, Ó, Ö, Ú, Ü, ...; not ×), and Ő, Ű.
        if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) next += 0x20;
        if (c == 0xC5 && (next == 0x90 || next == 0xB0)) next += 1;
    }
    return folded;
}

std::optional<std::string> report_day(std::string_view text) {
    if (is_report_day(text)) return std::string(text);
    // "2026.12.01." or "2026. 12. 01.", the closing point optional.
    int parts = 0;
    std::size_t at = 0;
    std::string iso;
    while (at < text.size() && parts < 3) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        const std::size_t length = at - start;
        // The year needs exactly four digits and month and day two each, so "2026.12.1." is
        // refused.
        if (length != (parts == 0 ? 4U : 2U)) return std::nullopt;
        if (parts > 0) iso += '-';
        iso += text.substr(start, length);
        ++parts;
        // A point must follow the year and the month but may be missing after the day. One blank
        // is skipped after the first two points only, so a blank at the very end leaves `at` short
        // of the size and the text is refused below.
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (at < text.size() && text[at] == ' ' && parts < 3) ++at;
        } else if (parts < 3) {
            return std::nullopt;
        }
    }
    if (parts != 3 || at != text.size() || !is_report_day(iso)) return std::nullopt;
    return iso;
}

std::optional<std::string> pass_moment(std::string_view text) {
    // Sixteen characters reach to the minute, nineteen to the second. The fixed positions read
    // below rely on this test.
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    std::string iso(text);
    if (iso[10] == ' ') iso[10] = 'T';
    // Tests both characters for digits before reckoning with them; zero is allowed, so only an
    // upper bound is needed.
    const auto two_digits = [&](std::size_t at, int most) {
        const bool digits =
            iso[at] >= '0' && iso[at] <= '9' && iso[at + 1] >= '0' && iso[at + 1] <= '9';
        return digits && (iso[at] - '0') * 10 + (iso[at + 1] - '0') <= most;
    };
    if (!is_report_day(iso.substr(0, 10)) || iso[10] != 'T' || iso[13] != ':' ||
        !two_digits(11, 23) || !two_digits(14, 59)) {
        return std::nullopt;
    }
    if (iso.size() == 19 && (iso[16] != ':' || !two_digits(17, 59))) return std::nullopt;
    return iso;
}

DateTimeForm::DateTimeForm()
    // TRANSLATORS: a pass's date and time as your readers write them; {year} is four digits,
    // the others two.
    : form_(tr("{year}-{month}-{day} {hour}:{minute}")) {}

// Copies the form and replaces each known place by its part of `iso`: for "2026-12-25T01:15:00",
// {hour} takes two characters from position 11, "01". `iso` must reach to the minute, 16
// characters, for {minute} to be whole.
void DateTimeForm::append(std::string& out, std::string_view iso) const {
    struct Place {
        std::string_view name;
        std::size_t at, length;
    };
    static constexpr Place places[] = {{"{year}", 0, 4},
                                       {"{month}", 5, 2},
                                       {"{day}", 8, 2},
                                       {"{hour}", 11, 2},
                                       {"{minute}", 14, 2}};
    const std::string_view form = form_;
    for (std::size_t i = 0; i < form.size();) {
        bool placed = false;
        if (form[i] == '{') {
            for (const Place& place : places) {
                if (form.substr(i, place.name.size()) == place.name) {
                    out.append(iso.substr(place.at, place.length));
                    i += place.name.size();
                    placed = true;
                    break;
                }
            }
        }
        // A brace that opens no known place is copied like any other character, so the loop always
        // moves on.
        if (!placed) out += form[i++];
    }
}

std::string shown_day(std::string_view iso_day) {
    // TRANSLATORS: a day as your readers write it; {year} is four digits, the others two.
    return tr_fill("{year}-{month}-{day}", {{"year", std::string(iso_day.substr(0, 4))},
                                            {"month", std::string(iso_day.substr(5, 2))},
                                            {"day", std::string(iso_day.substr(8, 2))}});
}

// Looks the form up on every call; for many dates, keep one DateTimeForm and append with it.
std::string shown_date_time(std::string_view iso) {
    std::string shown;
    DateTimeForm().append(shown, iso);
    return shown;
}

const char* time_up_text(bool time_up) {
    // TRANSLATORS: whether time ran out on a pass, in the report's column "time up".
    return time_up ? tr("yes") : tr("no");
}

}  // namespace zumplek
