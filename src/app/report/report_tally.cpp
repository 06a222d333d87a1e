/*
 * Decides which passes a report counts, sums them up and puts some of the results into words.
 * ReportFilter::accepts tests a pass by class and day; ReportTally::add_pass adds a pass to the
 * counters that average and most_wrong later read without changing them. The text functions below
 * give decimals and element names in the form the reports show.
 */
#include "app/report/report_tally.hpp"

#include <algorithm>
#include <cstdio>

#include "app/report/report_book.hpp"
#include "text/text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t DAY_LENGTH = 10;  // "2026-12-23"

}  // namespace

bool is_report_day(std::string_view text) {
    if (text.size() != DAY_LENGTH || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    // The digits were checked above, so std::stoi cannot throw here.
    const int year = std::stoi(std::string(text.substr(0, 4)));
    const int month = std::stoi(std::string(text.substr(5, 2)));
    const int day = std::stoi(std::string(text.substr(8, 2)));
    if (month < 1 || month > 12 || day < 1) return false;
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February gains a day in leap years: 2028-02-29 is accepted, 2100-02-29 is not.
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ReportFilter::accepts(const ReportedPass& pass) const {
    if (class_name && folded_label(pass.class_name) != folded_label(*class_name)) return false;
    // ISO days sort as text in order of time, so plain comparison is enough. Both ends are
    // included: a pass on the day of `until` still counts.
    const std::string_view day = std::string_view(pass.date_time).substr(0, DAY_LENGTH);
    if (since && day < *since) return false;
    if (until && day > *until) return false;
    return true;
}

void ReportTally::add_pass(int mark, std::uint32_t wrong_symbols) {
    ++passes;
    // Mark 1 is counted at index 0. The mark is not checked, so one outside the scale would write
    // outside the array.
    ++marks[static_cast<std::size_t>(mark - 1)];
    for (std::size_t i = 0; i < wrong.size(); ++i) wrong[i] += (wrong_symbols >> i) & 1U;
}

std::optional<double> ReportTally::average() const {
    if (passes == 0) return std::nullopt;
    double sum = 0;
    // Index i holds the count of mark i + 1: one 3 and one 5 sum to 8, an average of 4.
    for (std::size_t i = 0; i < marks.size(); ++i) sum += static_cast<double>(marks[i] * (i + 1));
    return sum / static_cast<double>(passes);
}

std::vector<int> ReportTally::most_wrong(std::size_t most) const {
    std::vector<int> ranked;
    for (std::size_t i = 0; i < wrong.size(); ++i) {
        if (wrong[i] > 0) ranked.push_back(static_cast<int>(i));
    }
    // The stable sort keeps elements with equal counts in table order, so the cut below gives the
    // same result each time.
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        return wrong[static_cast<std::size_t>(a)] > wrong[static_cast<std::size_t>(b)];
    });
    if (ranked.size() > most) ranked.resize(most);
    return ranked;
}

std::string decimal_text(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", value);
    const std::string text(number);
    const auto point = text.find('.');
    if (point == std::string::npos) return text;
    // TRANSLATORS: a number with two decimals (the average mark); put your language's decimal
    // separator between {whole} and {fraction}.
    return tr_fill("{whole}.{fraction}",
                   {{"whole", text.substr(0, point)}, {"fraction", text.substr(point + 1)}});
}

std::string element_name_utf8(int index) {
    // The table spells each name with one blank between its letters.
    const std::string_view spaced =
        ELEMENT_QUESTIONS[static_cast<std::size_t>(index)].element_name.bytes();
    std::string bytes;
    // Takes every second byte, which skips the blanks: "O l o m" gives "Olom".
    for (std::size_t i = 0; i < spaced.size(); i += 2) bytes += spaced[i];
    if (!bytes.empty() && bytes[0] >= 'A' && bytes[0] <= 'Z')
        bytes[0] = static_cast<char>(bytes[0] - 'A' + 'a');
    // Code page 437 has no capital Ó, so the pupil's screen writes tin and lead as "On" and
    // "Olom"; the teacher's page, in UTF-8, gives them their own spelling.
    if (bytes == "on") return "ón";
    // Compared in lower case, as the first letter has been lowered by now.
    if (bytes == "olom") return "ólom";
    return Text::from_bytes(bytes).to_utf8();
}

}  // namespace zumplek
