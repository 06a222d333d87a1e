/*
 * Builds the workbook with libxlsxwriter in a temporary folder and copies the finished file to the
 * target. The order is fixed: the target is checked, the folder made, the sheets written, the
 * workbook closed, its bytes copied through PageFile, and commit() called last. A failure noticed
 * on the way throws PageFileError before that commit, and WorkFolder's destructor clears the
 * temporary files. There is one sheet per group, then one for the elements, with sheet names kept
 * apart by a shared set.
 */
#include "app/report/report_spreadsheet.hpp"

#include <xlsxwriter.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "app/report/page_file.hpp"
#include "app/report/report_page.hpp"
#include "platform/files/private_folder.hpp"
#include "platform/files/utf8_path.hpp"
#include "text/terminal_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t SHEET_NAME_LENGTH = 31;  // the most a sheet's name may hold

// A folder of our own for the workbook while it is made; removed on every way out.
class WorkFolder {
public:
    // make_private_folder gives either the folder's path or a text with the cause of its failure.
    // Throwing here leaves nothing to clean up, since the destructor does not run for an object
    // whose constructor failed.
    WorkFolder() {
        auto made = make_private_folder("zumplek-xlsx");
        if (const auto* cause = std::get_if<std::string>(&made)) {
            throw PageFileError(
                tr_fill("cannot write the spreadsheet: {cause}", {{"cause", *cause}}));
        }
        path_ = std::get<std::filesystem::path>(made);
    }
    // The form with an error code is used because this may run while an exception is already on
    // its way, when a second one would end the program. A folder that cannot be removed is passed
    // over in silence.
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder when it goes, while the other object may still be using
    // it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Text the sheet holds as text: valid UTF-8, no control characters.
std::string cell_text(std::string_view bytes) {
    return terminal_safe(bytes);
}

}  // namespace

// An empty label takes the text given for passes without a class. Characters that a sheet's name
// may not hold become '_', one for one, so "7/A" turns into "7_A".
std::string sheet_name(std::string_view label, std::string_view without_class) {
    std::string name;
    for (const char c : cell_text(label.empty() ? without_class : label)) {
        const bool forbidden = std::string_view("[]:*?/\\").find(c) != std::string_view::npos;
        name += forbidden ? '_' : c;
    }
    // Cut at a whole character.
    std::size_t characters = 0, at = 0;
    // Counts characters by their first bytes, as the later bytes of a UTF-8 character all have 10
    // as their top bits. The loop stops at the first byte of character 32, so `at` is the length
    // in bytes of the first 31: for 40 letters "á" of two bytes each it stops at 62.
    for (; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 &&
            ++characters > SHEET_NAME_LENGTH) {
            break;
        }
    }
    name.resize(at);
    if (name.empty() || name.front() == '\'' || name.back() == '\'') name = "_" + name + "_";
    return name;
}

void write_report_spreadsheet(const ReportBook& book, const std::filesystem::path& target) {
    // The checks of the target (a regular file or nothing, no link) come before any work.
    PageFile file(target, tr("the spreadsheet"));
    WorkFolder work;
    const std::filesystem::path made = work.path() / "report.xlsx";
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and writes it off when a later
    // one begins. Cells must therefore be written from the top row down within a sheet; a cell for
    // an earlier row would be lost.
    options.constant_memory = LXW_TRUE;
    // A named string, because options.tmpdir is only a pointer into it and a temporary would be
    // gone before the workbook is opened. It places the library's own temporary files in the work
    // folder, to be removed along with it.
    const std::string tmpdir = utf8_text(work.path());
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    // The library takes UTF-8 names on every system.
    lxw_workbook* workbook = workbook_new_opt(utf8_text(made).c_str(), &options);
    if (workbook == nullptr) {
        throw PageFileError(tr_fill("cannot write the spreadsheet {file}: {cause}",
                                    {{"file", terminal_safe(utf8_text(target))},
                                     {"cause", tr("the workbook cannot be started")}}));
    }
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* when = workbook_add_format(workbook);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    lxw_format* duration = workbook_add_format(workbook);
    // The brackets keep hours from starting again at 24: a length of 25 hours shows as 25:00:00,
    // not 1:00:00.
    format_set_num_format(duration, "[h]:mm:ss");
    lxw_format* percent = workbook_add_format(workbook);
    format_set_num_format(percent, "0%");

    std::set<std::string> names_taken;
    const auto unique_name = [&](std::string name) {
        std::string tried = name;
        // Names are compared in their folded form, so two labels that differ only in what
        // folded_label evens out still get different sheets. If "7A" is taken, the next one
        // becomes "7A (2)", then "7A (3)"; the name is shortened beforehand to make room for the
        // suffix.
        for (int n = 2; names_taken.count(folded_label(tried)) > 0; ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            tried = sheet_name(name.substr(0, SHEET_NAME_LENGTH - suffix.size()), "") + suffix;
        }
        names_taken.insert(folded_label(tried));
        return tried;
    };

    for (const ReportedClass& group : book.groups) {
        const std::string name = unique_name(sheet_name(group.label, tr("without a class")));
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        // The order here sets the columns 0 to 8 that the rows below address by number, so the two
        // must change together.
        const char* headings[] = {tr("Date and time"), tr("Name"),    tr("Class"),
                                  tr("Errors"),        tr("Time"),    tr("Mark"),
                                  tr("Answered"),      tr("Time up"), tr("Wrong symbols")};
        for (lxw_col_t c = 0; c < std::size(headings); ++c) {
            worksheet_write_string(sheet, 0, c, headings[c], bold);
        }
        worksheet_set_column(sheet, 0, 0, 19, nullptr);
        worksheet_set_column(sheet, 1, 1, 24, nullptr);
        worksheet_set_column(sheet, 8, 8, 30, nullptr);
        const std::string label = cell_text(group.label);
        // Row 0 holds the headings, so the group's first pass goes to row 1, and the row then
        // advances along with the index of the pass.
        lxw_row_t row = 1;
        for (std::size_t i = group.first; i < group.end; ++i, ++row) {
            const KeptPass& pass = book.passes[i];
            // Day and clock are numbers made of decimal digits: day 20261223 splits into 2026, 12
            // and 23, and clock 94105 into 9, 41 and 5.
            lxw_datetime moment{
                static_cast<int>(pass.day / 10000),       static_cast<int>(pass.day / 100 % 100),
                static_cast<int>(pass.day % 100),         static_cast<int>(pass.clock / 10000),
                static_cast<int>(pass.clock / 100 % 100), static_cast<double>(pass.clock % 100)};
            worksheet_write_datetime(sheet, row, 0, &moment, when);
            worksheet_write_string(sheet, row, 1, cell_text(book.name_of(pass)).c_str(), nullptr);
            worksheet_write_string(sheet, row, 2, label.c_str(), nullptr);
            worksheet_write_number(sheet, row, 3, pass.error_count(), nullptr);
            // A spreadsheet counts time in days, so seconds are divided by the 86400 of a day:
            // 2700 seconds become 0.03125, shown as 0:45:00.
            worksheet_write_number(sheet, row, 4, pass.seconds() / 86400.0, duration);
            worksheet_write_number(sheet, row, 5, pass.mark(), nullptr);
            worksheet_write_number(sheet, row, 6, pass.answered(), nullptr);
            worksheet_write_string(sheet, row, 7, time_up_text(pass.time_up()), nullptr);
            std::string wrong;
            for (std::size_t q = 0; q < ELEMENT_QUESTIONS.size(); ++q) {
                if (((pass.wrong_symbols() >> q) & 1U) == 0) continue;
                if (!wrong.empty()) wrong += ' ';
                wrong += ELEMENT_QUESTIONS[q].symbol.bytes();
            }
            worksheet_write_string(sheet, row, 8, wrong.c_str(), nullptr);
        }
    }

    // The elements: for each class, how many of its passes answered each element wrong, and
    // what share of them.
    lxw_worksheet* elements =
        workbook_add_worksheet(workbook, unique_name(sheet_name(tr("Elements"), "")).c_str());
    worksheet_write_string(elements, 0, 0, tr("Symbol"), bold);
    worksheet_write_string(elements, 0, 1, tr("Element"), bold);
    worksheet_set_column(elements, 1, 1, 14, nullptr);
    for (std::size_t g = 0; g < book.groups.size(); ++g) {
        const std::string label = book.groups[g].label.empty() ? std::string(tr("without a class"))
                                                               : cell_text(book.groups[g].label);
        // The first two columns name the element, and each group then takes a pair: group 0 has
        // columns 2 and 3, group 1 has 4 and 5.
        const auto column = static_cast<lxw_col_t>(2 + 2 * g);
        worksheet_write_string(elements, 0, column,
                               tr_fill("{class}: wrong", {{"class", label}}).c_str(), bold);
        worksheet_write_string(elements, 0, column + 1,
                               tr_fill("{class}: of the passes", {{"class", label}}).c_str(), bold);
    }
    // Elements are the outer loop and groups the inner one, because the sheet has to be filled row
    // by row; going class by class would return to rows already written off.
    for (std::size_t q = 0; q < ELEMENT_QUESTIONS.size(); ++q) {
        const auto row = static_cast<lxw_row_t>(q + 1);
        worksheet_write_string(elements, row, 0,
                               std::string(ELEMENT_QUESTIONS[q].symbol.bytes()).c_str(), nullptr);
        worksheet_write_string(elements, row, 1, element_name_utf8(static_cast<int>(q)).c_str(),
                               nullptr);
        for (std::size_t g = 0; g < book.groups.size(); ++g) {
            const ReportTally& tally = book.groups[g].tally;
            const auto column = static_cast<lxw_col_t>(2 + 2 * g);
            worksheet_write_number(elements, row, column, static_cast<double>(tally.wrong[q]),
                                   nullptr);
            // Stored as a fraction, which the percent format multiplies by 100 for display: 1
            // wrong in 4 passes is 0.25, shown as 25%. A group without passes gets 0 instead of a
            // division by zero.
            worksheet_write_number(elements, row, column + 1,
                                   tally.passes == 0 ? 0.0
                                                     : static_cast<double>(tally.wrong[q]) /
                                                           static_cast<double>(tally.passes),
                                   percent);
        }
    }

    // The file is put together only here, and the library frees the workbook with its sheets and
    // formats whether or not this succeeds, so none of those pointers may be used afterwards.
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        throw PageFileError(
            tr_fill("cannot write the spreadsheet {file}: {cause}",
                    {{"file", terminal_safe(utf8_text(target))}, {"cause", lxw_strerror(closed)}}));
    }
    std::ifstream bytes(made, std::ios::binary);
    file.stream() << bytes.rdbuf();
    // A workbook that could not be opened leaves `bytes` in a failed state, and throwing here
    // keeps the commit below from being reached.
    if (!bytes) {
        throw PageFileError(tr_fill("cannot write the spreadsheet {file}: {cause}",
                                    {{"file", terminal_safe(utf8_text(target))},
                                     {"cause", tr("the workbook cannot be read back")}}));
    }
    file.commit();
}

}  // namespace zumplek
