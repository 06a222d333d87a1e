// zumplek --report: reading RFC 4180 back (quotes, doubled quotes, line ends inside cells), the
// formula guard undone, the report of a small class, and what a damaged file gives.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/results_file.hpp"
#include "app/results_report.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::TempDir;
using Cells = std::vector<std::string>;

TEST(ParseCsv, ReadsQuotedCellsAndKnowsWhereEachRowBegins) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<CsvRow> rows;
    };
    const Case cases[] = {
        {"plain_crlf", "a,b\r\nc,d\r\n", {{1, {"a", "b"}, true}, {2, {"c", "d"}, true}}},
        {"line_feeds_and_no_last_end", "a,b\nc", {{1, {"a", "b"}, true}, {2, {"c"}, true}}},
        {"empty_cells", ",,\r\n", {{1, {"", "", ""}, true}}},
        {"quotes_commas_and_doubled_quotes",
         "\"Kiss, Anna\",\"say \"\"hi\"\"\",\"\"\r\n",
         {{1, {"Kiss, Anna", "say \"hi\"", ""}, true}}},
        {"line_ends_inside_a_cell",
         "\"two\r\nlines\",x\r\nnext\r\n",
         {{1, {"two\r\nlines", "x"}, true}, {3, {"next"}, true}}},
        {"blank_lines_give_no_row", "\r\na\n\n\nb\r\n", {{2, {"a"}, true}, {5, {"b"}, true}}},
        {"a_lone_carriage_return_is_kept", "a\rb\r\n", {{1, {"a\rb"}, true}}},
        {"ends_inside_quotes",
         "a\r\n\"cut,\r\noff",
         {{1, {"a"}, true}, {2, {"cut,\r\noff"}, false}}},
    };
    for (const Case& c : cases) {
        const std::vector<CsvRow> rows = parse_csv(c.text);
        // Has to stop the test on a mismatch, since the loop indexes both lists by the same
        // number.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].line, c.rows[i].line) << c.name << " " << i;
            EXPECT_EQ(rows[i].cells, c.rows[i].cells) << c.name << " " << i;
            EXPECT_EQ(rows[i].complete, c.rows[i].complete) << c.name << " " << i;
        }
    }
}

// Every name a pupil can type comes back from the file exactly, whatever it holds.
TEST(ResultsRoundTrip, GivesBackEveryNameAsWritten) {
    // Mostly characters that make the writer quote or guard, so that short random names often hit
    // several of these rules together.
    const std::string alphabet = std::string("aZ ,\"'=+-@\t\r\n;") + "\x82\x94\x99\x01\xDB";
    // The fixed seed gives the same 500 names on every run, so a failure can be repeated. Taking
    // remainders instead of a library distribution keeps them equal between standard libraries
    // too. Lengths run from 0 to 7, so empty names occur.
    std::mt19937 random(20261223);
    std::string rows(RESULTS_HEADER);
    std::vector<std::string> names;
    for (int n = 0; n < 500; ++n) {
        std::string bytes;
        const int length = static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
        PassRecord pass;
        pass.student_name = Text::from_bytes(bytes).to_utf8();
        pass.time_shown = "00:01:00"_t;
        // The mark must lie between 1 and 5, or the row would be skipped as no pass and the counts
        // below would differ.
        pass.mark = 5;
        names.push_back(pass.student_name);
        rows += csv_row("2026-12-23T09:41:05", pass);
    }
    const ResultsReading reading = read_results(rows, "r.csv");
    EXPECT_TRUE(reading.warnings.empty());
    ASSERT_EQ(reading.passes.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(reading.passes[i].name, names[i]) << i;
    }
}

// The apostrophe goes only when the text behind it would have needed a guard, which makes this the
// inverse of csv_cell. ''=x loses one apostrophe and becomes '=x, but 'Anna keeps its own because
// the writer never added it.
TEST(Unguarded, TakesOffOnlyTheWritersGuard) {
    const std::pair<std::string, std::string> cases[] = {
        {"'=1+1", "=1+1"},  {"'-Anna", "-Anna"}, {"''=x", "'=x"},
        {"'Anna", "'Anna"}, {"=raw", "=raw"},    {"'", "'"},
    };
    for (const auto& [cell, value] : cases) EXPECT_EQ(unguarded(cell), value) << cell;
}

// Must stay above CLASS_FILE, which is built from it: objects of one file are initialised in the
// order of their definitions.
const std::string HEADER(RESULTS_HEADER);

// Four passes of a small class: two with the same mark, a name that needed the guard and one
// with a comma, and a pass on which time ran out.
const std::string CLASS_FILE =
    HEADER +
    "2026-12-23T09:41:05,Kovács Anna,0,00:04:10,5,30,no,\r\n"
    "2026-12-23T09:48:30,\"Kiss, Béla\",3,00:05:02,4,30,no,He Cl Au\r\n"
    "2026-12-23T09:55:12,\"'=Nagy Cili\",4,00:05:40,4,30,no,Cl Au Hg Li\r\n"
    "2026-12-23T10:03:00,Tóth Dani,25,00:06:10,1,12,yes,Li\r\n";

// The name column is as wide as the longest name, counted in characters and not in UTF-8 bytes,
// otherwise the accented names would shift the errors. Each pass adds one # to its mark. Li, Cl
// and Au are tied at 2 and stand by atomic number, not by first appearance. The last pass has 25
// errors but lists one symbol, and that gives no warning.
const char* const CLASS_REPORT =
    "Passes: 4\n"
    "\n"
    "date and time        name         errors  time      mark\n"
    "2026-12-23T09:41:05  Kovács Anna       0  00:04:10     5\n"
    "2026-12-23T09:48:30  Kiss, Béla        3  00:05:02     4\n"
    "2026-12-23T09:55:12  =Nagy Cili        4  00:05:40     4\n"
    "2026-12-23T10:03:00  Tóth Dani        25  00:06:10     1\n"
    "\n"
    "Marks\n"
    "  5  1  #\n"
    "  4  2  ##\n"
    "  3  0\n"
    "  2  0\n"
    "  1  1  #\n"
    "\n"
    "Answered wrong most often\n"
    "  Li  2\n"
    "  Cl  2\n"
    "  Au  2\n"
    "  He  1\n"
    "  Hg  1\n";

class Report : public ::testing::Test {
protected:
    // Replaces r.csv and clears both streams first, so a test may call it repeatedly and see only
    // the latest run. Returns what run_report returns: 0 for a report, 1 for a file it refuses.
    int report(const std::string& content) {
        const auto file = dir_.write("r.csv", content);
        out_.str("");
        err_.str("");
        return run_report(file, out_, err_);
    }
    std::string file() const { return (dir_.path() / "r.csv").string(); }

    TempDir dir_;
    std::ostringstream out_, err_;
};

TEST_F(Report, ListsThePassesChartsTheMarksAndRanksTheWrongSymbols) {
    EXPECT_EQ(report(CLASS_FILE), 0);
    EXPECT_EQ(out_.str(), CLASS_REPORT);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(Report, KeepsTheTopTenWithTiesInTableOrder) {
    // Pb wrong three times, then twelve symbols once each, written against the table's order.
    std::string content = HEADER;
    // Pb is counted once here and twice in the next row, as a symbol repeated in one row counts
    // each time. Nine places remain for the twelve single ones, so I, Au and Hg, the last by
    // atomic number, drop out.
    content += "2026-12-23T09:00:00,A,15,00:05:00,1,30,no,Pb Hg Au I Sn Ag Br Zn Cu Fe Ca K H\r\n";
    content += "2026-12-23T09:10:00,B,2,00:05:00,4,30,no,Pb Pb\r\n";
    EXPECT_EQ(report(content), 0);
    const std::string out = out_.str();
    // Takes everything from the heading to the end of the output, so the comparison also proves
    // that nothing follows the tenth symbol.
    const std::string top = out.substr(out.find("Answered wrong most often\n"));
    EXPECT_EQ(top,
              "Answered wrong most often\n"
              "  Pb  3\n  H   1\n  K   1\n  Ca  1\n  Fe  1\n  Cu  1\n  Zn  1\n  Br  1\n"
              "  Ag  1\n  Sn  1\n");
}

// A file with no bytes is accepted although it lacks the header. All five marks are still listed,
// without bars, and "none" stands in place of the ranking.
TEST_F(Report, OfAnEmptyOrNewFileHasNoPasses) {
    for (const std::string& content : {std::string(), HEADER}) {
        EXPECT_EQ(report(content), 0);
        EXPECT_EQ(out_.str(),
                  "Passes: 0\n\nMarks\n  5  0\n  4  0\n  3  0\n  2  0\n  1  0\n\n"
                  "Answered wrong most often\n  none\n");
    }
}

TEST_F(Report, SkipsARowThatIsNotAPassAndNamesItsLine) {
    const std::string content =
        HEADER + "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,\r\n" +
        "2026-12-23T09:45:00,Cil\r\n" +                                 // cut by a power loss
        "2026-12-23T09:48:30,\"Béla\nB.\",x,00:05:02,4,30,no,He\r\n" +  // lines 4 and 5
        "2026-12-23T09:50:00,Dani,3,00:05:02,6,30,no,\r\n" +
        "2026-12-23T09:51:00,Emma,3,00:05:02,4,31,no,\r\n" +
        "2026-12-23T09:52:00,Feri,3,00:05:02,4,30,maybe,\r\n" +
        "2026-12-23T09:55:12,Gabi,1,00:05:40,5,30,no,Li\r\n" + "2026-12-23T09:58:00,\"Hanna";
    EXPECT_EQ(report(content), 0);
    EXPECT_EQ(err_.str(),
              "zumplek: " + file() + ":3: skipped, not a pass: expected 8 cells, found 2\n" +
                  "zumplek: " + file() +
                  ":4: skipped, not a pass: the error count is not a number from 0 to 30\n" +
                  "zumplek: " + file() +
                  ":6: skipped, not a pass: the mark is not a number "
                  "from 1 to 5\n" +
                  "zumplek: " + file() +
                  ":7: skipped, not a pass: the count of answered "
                  "questions is not a number from 0 to 30\n" +
                  "zumplek: " + file() +
                  ":8: skipped, not a pass: the time_up cell is neither yes nor no\n" +
                  "zumplek: " + file() +
                  ":10: skipped, not a pass: the file ends inside a quoted cell of this row\n");
    EXPECT_TRUE(out_.str().starts_with("Passes: 2\n")) << out_.str();
    EXPECT_NE(out_.str().find("  Gabi "), std::string::npos);
}

// Other content in place of the header is refused as a whole: the result is 1 and nothing goes to
// the output, unlike a bad row below a good header.
TEST_F(Report, RefusesAFileThatIsNoResultsFile) {
    EXPECT_EQ(report("RESTART_WORD = x\nQUIT_WORD = y\n"), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_TRUE(err_.str().ends_with("zumplek: " + file() + ": not a results file of zumplek\n"))
        << err_.str();
}

// Calls run_report directly, because the fixture's helper would create the file first. The error
// text is compared before the second call, since both calls write into the same streams.
TEST_F(Report, NamesAFileThatCannotBeRead) {
    std::ostringstream out, err;
    const auto missing = dir_.path() / "absent.csv";
    EXPECT_EQ(run_report(missing, out, err), 1);
    EXPECT_EQ(err.str(),
              "zumplek: " + missing.string() + ": cannot be read: No such file or directory\n");
    EXPECT_EQ(run_report(dir_.path(), out, err), 1);  // a folder
    EXPECT_EQ(out.str(), "");
}

TEST_F(Report, ShowsNoControlCharacterOfAName) {
    // The name holds an escape sequence that sets a terminal's title. The literal is split before
    // "Anna" because a hex escape takes in every hex digit after it, and the A would become part
    // of \x07.
    EXPECT_EQ(report(HEADER + "2026-12-23T09:41:05,\"\x1b]0;x\x07"
                              "Anna\",0,00:04:10,5,30,no,\r\n"),
              0);
    EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
    // Each control character turns into one question mark and the harmless characters between them
    // stay, so the reader can see that something was there.
    EXPECT_NE(out_.str().find("?]0;x?Anna"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace zumplek
