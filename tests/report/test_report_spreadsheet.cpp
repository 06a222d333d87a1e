// --xlsx OUT.xlsx: the report's workbook, read back by openpyxl (another library than the one
// that wrote it): a sheet per class with numbers as numbers, dates as dates and the time as a
// duration, then the element table; the sheet names an office suite takes; and the same rules
// for the target as for the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/report/report_spreadsheet.hpp"
#include "app/report/results_report.hpp"
#include "app/results/row_format.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::TempDir;

// What the reader prints of the workbook.
std::string read_back(const std::filesystem::path& workbook) {
    // The reader's error output is merged into its normal output, so a failing script explains
    // itself in the text returned.
    const std::string command = "/usr/bin/python3 '" ZUMPLEK_SOURCE_DIR
                                "/tests/report/read_spreadsheet.py' '" +
                                workbook.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    // fread gives no terminating zero, so exactly the bytes received are appended. The loop ends
    // when a read brings nothing more.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, got);
    }
    // pclose waits for the script and returns its exit status, so it comes after the pipe has been
    // read to its end. On failure the collected text is shown.
    EXPECT_EQ(::pclose(pipe), 0) << text;
    return text;
}

// Held as a std::string so that rows can be joined on with +.
const std::string HEADER(RESULTS_HEADER);

TEST(ReportSpreadsheet, HoldsASheetPerClassAndTheElements) {
    TempDir dir;
    ReportRequest request;
    // The rows are chosen to differ from the expected sheets: 7.b comes before 7.a, one pass has
    // no class, one name holds a comma and an apostrophe before "=", and "Li He" is out of table
    // order.
    request.results_files = {dir.write(
        "r.csv", HEADER + "2026-12-23T09:41:05,Kovács Anna,0,00:04:10,5,30,no,,7.b\r\n"
                          "2026-12-24T10:03:00,\"'=Tóth, Dani\",25,00:06:10,1,12,yes,Li He,7.a\r\n"
                          "2026-12-24T10:13:00,Ács Éva,2,00:05:00,4,30,no,He,7.a\r\n"
                          "2026-12-24T10:20:00,Névtelen,1,00:05:00,5,30,no,,\r\n")};
    request.xlsx_file = dir.path() / "r.xlsx";
    std::ostringstream out, err;
    ASSERT_EQ(run_report(request, out, err), 0) << err.str();
    const std::string headings =
        "text:Date and time | text:Name | text:Class | text:Errors | text:Time | text:Mark | "
        "text:Answered | text:Time up | text:Wrong symbols\n";
    const std::string sheets = read_back(*request.xlsx_file);
    const std::string classes = sheets.substr(0, sheets.find("[Elements]"));
    // Classes come sorted, with the passes that have no class last. The name loses its leading
    // apostrophe and stays text, not a formula; 00:06:10 becomes 6 * 60 + 10 = 370 seconds; and a
    // missing class or symbol list is an empty cell, not an empty text.
    EXPECT_EQ(classes, "[7.a]\n" + headings +
                           "date:2026-12-24T10:03:00 | text:=Tóth, Dani | text:7.a | number:25 | "
                           "duration:370s | number:1 | number:12 | text:yes | text:He Li\n"
                           "date:2026-12-24T10:13:00 | text:Ács Éva | text:7.a | number:2 | "
                           "duration:300s | number:4 | number:30 | text:no | text:He\n"
                           "[7.b]\n" +
                           headings +
                           "date:2026-12-23T09:41:05 | text:Kovács Anna | text:7.b | number:0 | "
                           "duration:250s | number:5 | number:30 | text:no | empty\n"
                           "[without a class]\n" +
                           headings +
                           "date:2026-12-24T10:20:00 | text:Névtelen | empty | number:1 | "
                           "duration:300s | number:5 | number:30 | text:no | empty\n");
    // Every element in the table's order, with each class's count and share.
    const std::string elements = sheets.substr(sheets.find("[Elements]"));
    // Shares are taken of the class's passes. 7.a has two: both got He wrong, giving 2 and 1, and
    // one got Li wrong, giving 1 and 0.5. The pass that stopped after 12 answers counts as a whole
    // pass.
    EXPECT_TRUE(elements.starts_with(
        "[Elements]\n"
        "text:Symbol | text:Element | text:7.a: wrong | text:7.a: of the passes | text:7.b: "
        "wrong | text:7.b: of the passes | text:without a class: wrong | text:without a class: "
        "of the passes\n"
        "text:H | text:hidrogén | number:0 | number:0 | number:0 | number:0 | number:0 | "
        "number:0\n"
        "text:He | text:hélium | number:2 | number:1 | number:0 | number:0 | number:0 | "
        "number:0\n"
        "text:Li | text:lítium | number:1 | number:0.5 | number:0 | number:0 | number:0 | "
        "number:0\n"))
        << elements;
    std::size_t rows = 0;
    for (const char c : elements) rows += c == '\n';
    // One line for the sheet's name, one for the headings and one for each of the 30 elements, so
    // elements that nobody got wrong are listed too.
    EXPECT_EQ(rows, 1u + 1u + 30u);
}

TEST(ReportSpreadsheet, NamesEachSheetAsAnOfficeSuiteTakesIt) {
    // Slashes and square brackets become underscores, an apostrophe at either end gets an
    // underscore outside it, and an empty label takes the second argument. The limit is 31
    // characters, not bytes: "Ő" is two bytes in UTF-8, yet 30 more characters still fit after it.
    const std::pair<std::string, std::string> cases[] = {
        {"7.b", "7.b"},
        {"7/b [délután]", "7_b _délután_"},
        {"", "none"},
        {"'7b'", "_'7b'_"},
        {std::string(40, 'x'), std::string(31, 'x')},
        {"Ő" + std::string(35, 'x'), "Ő" + std::string(30, 'x')},
    };
    for (const auto& [label, name] : cases) EXPECT_EQ(sheet_name(label, "none"), name) << label;
}

TEST(ReportSpreadsheet, IsNeverWrittenOverTheResultsOrThroughALink) {
    TempDir dir;
    const std::string rows = HEADER + "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n";
    const auto results = dir.write("r.csv", rows);
    const auto link = dir.path() / "link.xlsx";
    // The link points to a file that does not exist. Writing through it would create that file, so
    // its absence at the end shows the link was not followed.
    std::filesystem::create_symlink(dir.path() / "elsewhere.xlsx", link);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {results, results.string() + ": the spreadsheet cannot be written over the results file"},
        {link, "cannot write the spreadsheet " + link.string() +
                   ": it is a symbolic link, which is never written through (name the file "
                   "itself)"},
    };
    for (const auto& [target, message] : cases) {
        ReportRequest request;
        request.results_files = {results};
        request.xlsx_file = target;
        std::ostringstream out, err;
        EXPECT_EQ(run_report(request, out, err), 1);
        EXPECT_EQ(err.str(), "zumplek: " + message + "\n");
    }
    // The refusal must come before the target is opened for writing, since opening could already
    // have emptied the results file.
    EXPECT_EQ(testing::read_file(results), rows);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere.xlsx"));
}

}  // namespace
}  // namespace zumplek
