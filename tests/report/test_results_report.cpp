// zumplek --report: reading RFC 4180 back as a stream (quotes, doubled quotes, line ends inside
// cells, any split into pieces), the checks that make a row a pass, the formula guard undone,
// the report of a small class, the filters, and what a damaged or foreign file gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/report/results_report.hpp"
#include "app/results/results_file.hpp"
#include "app/results/row_format.hpp"
#include "support/read_file.hpp"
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
        {"plain_crlf", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"line_feeds_and_no_last_end", "a,b\nc", {{1, {"a", "b"}}, {2, {"c"}, true, false}}},
        {"empty_cells", ",,\r\n", {{1, {"", "", ""}}}},
        {"quotes_commas_and_doubled_quotes",
         "\"Kiss, Anna\",\"say \"\"hi\"\"\",\"\"\r\n",
         {{1, {"Kiss, Anna", "say \"hi\"", ""}}}},
        {"carriage_return_inside_a_cell",
         "\"two\rlines\",x\r\nnext\r\n",
         {{1, {"two\rlines", "x"}}, {2, {"next"}}}},
        // One line is one row: a quote still open at a line end is a row cut off there.
        {"line_end_inside_quotes_ends_the_row",
         "\"cut,\r\n\"next\",x\r\n",
         {{1, {"cut,\r"}, false, true}, {2, {"next", "x"}}}},
        {"blank_lines_give_no_row", "\r\na\n\n\nb\r\n", {{2, {"a"}}, {5, {"b"}}}},
        {"a_lone_carriage_return_is_kept", "a\rb\r\n", {{1, {"a\rb"}}}},
        {"ends_inside_quotes", "a\r\n\"cut,off", {{1, {"a"}}, {2, {"cut,off"}, false, false}}},
        {"ends_in_its_carriage_return", "a,b\r", {{1, {"a", "b\r"}, true, false}}},
        {"quote_inside_a_plain_cell", "a\"b\",c\r\n", {{1, {"ab", "c"}, true, true, false}}},
        {"text_after_a_closing_quote", "\"a\"b,c\r\n", {{1, {"ab", "c"}, true, true, false}}},
    };
    for (const Case& c : cases) {
        const std::vector<CsvRow> rows = parse_csv(c.text);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].line, c.rows[i].line) << c.name << " " << i;
            EXPECT_EQ(rows[i].cells, c.rows[i].cells) << c.name << " " << i;
            EXPECT_EQ(rows[i].complete, c.rows[i].complete) << c.name << " " << i;
            EXPECT_EQ(rows[i].line_end, c.rows[i].line_end) << c.name << " " << i;
            EXPECT_EQ(rows[i].well_formed, c.rows[i].well_formed) << c.name << " " << i;
            EXPECT_EQ(rows[i].cell_count, rows[i].cells.size()) << c.name << " " << i;
        }
    }
}

// The text arrives in pieces of any size: every split gives the rows of the whole text.
TEST(CsvReader, GivesTheSameRowsWhereverTheTextIsSplit) {
    const std::string text =
        "h1,h2\r\n\"a,\"\"b\"\"\r\nc\",d\r\n\r\nx\ry,\"\"\r\n\"q\"z,e\r\n\"x\ry\",z\r\nlast\r";
    const auto rows_of = [](const std::vector<CsvRow>& rows) {
        std::vector<std::string> shown;
        for (const CsvRow& row : rows) {
            std::string line = std::to_string(row.line) + (row.complete ? "c" : "") +
                               (row.line_end ? "e" : "") + (row.well_formed ? "w" : "");
            for (const std::string& cell : row.cells) line += "|" + cell;
            shown.push_back(line);
        }
        return shown;
    };
    const auto whole = rows_of(parse_csv(text));
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        std::vector<CsvRow> rows;
        CsvReader reader([&](const CsvRow& row) {
            rows.push_back(row);
            return true;
        });
        for (std::size_t at = 0; at < text.size(); at += piece) reader.feed(text.substr(at, piece));
        reader.finish();
        EXPECT_EQ(rows_of(rows), whole) << "pieces of " << piece;
    }
}

TEST(CsvReader, HoldsNoCellOrRowBeyondItsLimits) {
    const std::string long_cell(MAX_CELL_BYTES + 10, 'x');
    std::vector<CsvRow> rows = parse_csv("a," + long_cell + "\r\n" + std::string(40, ',') + "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].too_long);
    EXPECT_EQ(rows[0].cells[1].size(), MAX_CELL_BYTES);
    EXPECT_TRUE(rows[1].too_long);
    EXPECT_EQ(rows[1].cells.size(), MAX_CELLS);
    EXPECT_EQ(rows[1].cell_count, 41u);
}

// Every name a pupil can type comes back from the file exactly, whatever it holds.
TEST(ResultsRoundTrip, GivesBackEveryNameAsWritten) {
    // No typed name holds a line feed (the name ends at Enter).
    const std::string alphabet[] = {"a", "Z",  " ",  ",", "\"", "'", "=", "+", "-",
                                    "@", "\t", "\r", ";", "é",  "Ő", "ű", "Á", "\x01"};
    std::mt19937 random(20261223);
    PassRecord pass;
    pass.time_shown = "00:01:00"_t;
    pass.mark = 5;
    for (int n = 0; n < 500; ++n) {
        std::string name;
        const int length = static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i) name += alphabet[random() % std::size(alphabet)];
        const std::vector<CsvRow> rows =
            parse_csv(csv_row("2026-12-23T09:41:05", name, pass, name));
        ASSERT_EQ(rows.size(), 1u) << name;
        const auto read = pass_of(rows[0]);
        ASSERT_TRUE(std::holds_alternative<ReportedPass>(read)) << name;
        EXPECT_EQ(std::get<ReportedPass>(read).name, name);
        EXPECT_EQ(std::get<ReportedPass>(read).class_name, name);
    }
}

TEST(Unguarded, TakesOffOnlyTheWritersGuard) {
    const std::pair<std::string, std::string> cases[] = {
        {"'=1+1", "=1+1"},  {"'-Anna", "-Anna"}, {"''=x", "'=x"},
        {"'Anna", "'Anna"}, {"=raw", "=raw"},    {"'", "'"},
    };
    for (const auto& [cell, value] : cases) EXPECT_EQ(unguarded(cell), value) << cell;
}

const std::string HEADER(RESULTS_HEADER);
const std::string OLD_HEADER(RESULTS_HEADER_WITHOUT_CLASS);

// Four passes of a small class: two with the same mark, a name that needed the guard and one
// with a comma, and a pass on which time ran out; two rows from before the class column.
const std::string CLASS_FILE =
    HEADER +
    "2026-12-23T09:41:05,Kovács Anna,0,00:04:10,5,30,no,\r\n"
    "2026-12-23T09:48:30,\"Kiss, Béla\",3,00:05:02,4,30,no,He Cl Au\r\n"
    "2026-12-23T09:55:12,\"'=Nagy Cili\",4,00:05:40,4,30,no,Li Cl Au Hg,7.b\r\n"
    "2026-12-24T10:03:00,Tóth Dani,25,00:06:10,1,12,yes,Li,7.a\r\n";

const char* const CLASS_REPORT =
    "date and time        name                      errors  time      mark\n"
    "2026-12-23T09:41:05  Kovács Anna                    0  00:04:10     5\n"
    "2026-12-23T09:48:30  Kiss, Béla                     3  00:05:02     4\n"
    "2026-12-23T09:55:12  =Nagy Cili                     4  00:05:40     4\n"
    "2026-12-24T10:03:00  Tóth Dani                     25  00:06:10     1\n"
    "\n"
    "Passes: 4\n"
    "Average mark: 3.50\n"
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
    int report(const std::string& content, ReportFilter filter = {}) {
        ReportRequest request;
        request.results_file = dir_.write("r.csv", content);
        request.filter = std::move(filter);
        out_.str("");
        err_.str("");
        return run_report(request, out_, err_);
    }
    std::string file() const { return (dir_.path() / "r.csv").string(); }
    // The names in the table of passes, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        std::istringstream lines(out_.str());
        std::string line;
        std::getline(lines, line);  // the headings
        while (std::getline(lines, line) && !line.empty()) {
            // The name column: 24 characters after the date and two blanks.
            std::size_t end = 21;
            for (int shown = 0; shown < 24 && end < line.size(); ++shown) {
                do {
                    ++end;
                } while (end < line.size() &&
                         (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80);
            }
            const std::string name = line.substr(21, end - 21);
            found.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return found;
    }

    TempDir dir_;
    std::ostringstream out_, err_;
};

TEST_F(Report, ListsThePassesChartsTheMarksAndRanksTheWrongSymbols) {
    EXPECT_EQ(report(CLASS_FILE), 0);
    EXPECT_EQ(out_.str(), CLASS_REPORT);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(Report, ReadsAFileSavedWithAByteOrderMarkOrMadeBeforeTheClassColumn) {
    EXPECT_EQ(report("\xEF\xBB\xBF" + CLASS_FILE), 0);
    EXPECT_EQ(out_.str(), CLASS_REPORT);
    EXPECT_EQ(report(OLD_HEADER + CLASS_FILE.substr(HEADER.size())), 0);
    EXPECT_EQ(out_.str(), CLASS_REPORT);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(Report, KeepsTheTopTenWithTiesInTableOrder) {
    // Pb wrong three times, then twelve symbols once each, written against the table's order.
    std::string content = HEADER;
    content += "2026-12-23T09:00:00,A,15,00:05:00,1,30,no,Pb Hg Au I Sn Ag Br Zn Cu Fe Ca K H\r\n";
    content += "2026-12-23T09:10:00,B,2,00:05:00,4,30,no,Pb\r\n";
    content += "2026-12-23T09:20:00,C,2,00:05:00,4,30,no,Pb\r\n";
    EXPECT_EQ(report(content), 0);
    const std::string out = out_.str();
    const std::string top = out.substr(out.find("Answered wrong most often\n"));
    EXPECT_EQ(top,
              "Answered wrong most often\n"
              "  Pb  3\n  H   1\n  K   1\n  Ca  1\n  Fe  1\n  Cu  1\n  Zn  1\n  Br  1\n"
              "  Ag  1\n  Sn  1\n");
}

TEST_F(Report, OfAnEmptyOrNewFileHasNoPasses) {
    for (const std::string& content : {std::string(), HEADER, "\xEF\xBB\xBF" + OLD_HEADER}) {
        EXPECT_EQ(report(content), 0);
        EXPECT_EQ(out_.str(),
                  "Passes: 0\n\nMarks\n  5  0\n  4  0\n  3  0\n  2  0\n  1  0\n\n"
                  "Answered wrong most often\n  none\n");
        EXPECT_EQ(err_.str(), "");
    }
}

// Each row that is not whole and well formed is skipped with its line and the reason; the
// passes around it are still reported.
TEST_F(Report, SkipsARowThatIsNotAPassAndNamesItsLine) {
    const std::string good = "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,\r\n";
    const std::string written = "2026-12-23T09:41:05,Anna,1,00:04:10,5,30,no,Li,7.b\r\n";
    struct Case {
        std::string row;
        std::string why;
    };
    const Case cases[] = {
        {"2026-12-23T09:45:00,Cil\r\n", "expected 9 cells, found 2"},
        {"2026-12-23T09:45:00,A,0,00:04:10,5,30,no,,7.b,x\r\n", "expected 9 cells, found 10"},
        {"2026-12-23T09:48:30,\"Béla, B.\",x,00:05:02,4,30,no,He\r\n",
         "the error count is not a number from 0 to 30"},
        {"2026-12-23T09:50:00,Dani,31,00:05:02,1,30,no,\r\n",
         "the error count is not a number from 0 to 30"},
        {"2026-12-23T09:50:00,Dani,3,00:05:02,6,30,no,\r\n",
         "the mark is not a number from 1 to 5"},
        {"2026-12-23T09:51:00,Emma,3,00:05:02,4,31,no,\r\n",
         "the count of answered questions is not a number from 0 to 30"},
        {"2026-12-23T09:52:00,Feri,3,00:05:02,4,30,maybe,\r\n",
         "the time_up cell is neither yes nor no"},
        {"2026-12-23T09:52:00,Feri,1,00:05:02,5,30,no,L\r\n",
         "the wrong symbols are not symbols of the question table"},
        {"2026-12-23T09:52:00,Feri,2,00:05:02,4,30,no,He He\r\n",
         "the wrong symbols are not symbols of the question table"},
        {"2026-13-23T09:52:00,Feri,0,00:05:02,5,30,no,\r\n",
         "the date and time are not well formed"},
        {"yesterday,Feri,0,00:05:02,5,30,no,\r\n", "the date and time are not well formed"},
        {"2026-12-23T09:52:00,Feri,0,00:65:02,5,30,no,\r\n", "the time is not well formed"},
        {"2026-12-23T09:52:00,Feri,0,+0:05:02,5,30,no,\r\n", "the time is not well formed"},
        {"2026-12-23T09:52:00,Feri,+0,00:05:02,5,30,no,\r\n",
         "the error count is not a number from 0 to 30"},
        {"2026-12-23T09:52:00,\"Fe\"ri,0,00:05:02,5,30,no,\r\n",
         "a cell has a quote where none may stand"},
        {"2026-12-23T09:52:00," + std::string(MAX_CELL_BYTES + 1, 'F') + ",0,00:05:02,5,30,no,\r\n",
         "the row is too long"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report(HEADER + good + c.row + good), 0) << c.row;
        EXPECT_EQ(err_.str(), "zumplek: " + file() + ":3: skipped, not a pass: " + c.why + "\n")
            << c.row;
        EXPECT_NE(out_.str().find("Passes: 2\n"), std::string::npos) << c.row;
    }
    // The program's own row, cut anywhere before its end, is never taken for a pass.
    for (std::size_t cut = 1; cut <= 3; ++cut) {
        EXPECT_EQ(report(HEADER + good + written.substr(0, written.size() - cut)), 0);
        EXPECT_NE(err_.str().find(file() + ":3: skipped, not a pass: the row has no line end"),
                  std::string::npos)
            << cut << err_.str();
        EXPECT_NE(out_.str().find("Passes: 1\n"), std::string::npos) << cut;
        EXPECT_NE(out_.str().find("Answered wrong most often\n  none\n"), std::string::npos);
    }
    EXPECT_EQ(report(HEADER + good + "2026-12-23T09:58:00,\"Hanna"), 0);
    EXPECT_EQ(err_.str(), "zumplek: " + file() +
                              ":3: skipped, not a pass: a quoted cell of this row is not "
                              "closed (it was cut off)\n");
}

// A row cut off at any byte (a power cut), inside a quoted cell too, hides none of the rows the
// drill appends after it: every one of them is reported.
TEST_F(Report, ARowCutAnywhereHidesNoLaterRow) {
    const std::string quoted =
        "2026-12-23T09:52:30,\"Anna \"\"Panni\"\" Kiss\",1,00:04:30,5,30,no,Fe,\"'-x\"\r\n";
    const std::string good = "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,\r\n";
    for (std::size_t cut = 1; cut < quoted.size(); ++cut) {
        const auto file = dir_.write("r.csv", HEADER + good + quoted.substr(0, cut));
        for (const std::string& row : {quoted, good, quoted}) {
            ASSERT_EQ(append_results_row(file, row), std::nullopt) << cut;
        }
        ReportRequest request;
        request.results_file = file;
        out_.str("");
        err_.str("");
        EXPECT_EQ(run_report(request, out_, err_), 0) << cut;
        // The torn row itself may read as a pass (cut where a cell ends) or be skipped with
        // one message; the three rows after it are always reported.
        const std::string told = err_.str();
        const bool torn_is_a_pass = told.empty();
        const std::string passes = torn_is_a_pass ? "\nPasses: 5\n" : "\nPasses: 4\n";
        EXPECT_NE(out_.str().find(passes), std::string::npos) << "cut at " << cut << out_.str();
        EXPECT_LE(std::count(told.begin(), told.end(), '\n'), 1) << told;
        if (!torn_is_a_pass) {
            EXPECT_TRUE(told.starts_with("zumplek: " + file.string() + ":3: skipped, not a pass: "))
                << told;
        }
    }
}

// A file that is not a results file is refused at its first line, with one message.
TEST_F(Report, RefusesAFileThatIsNoResultsFileAtOnce) {
    const std::string cases[] = {
        "RESTART_WORD = x\nQUIT_WORD = y\n",
        "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n",
        "date_time,name,errors\r\n2026-12-23T09:41:05,Anna,0\r\n",
        "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,\r\n" + HEADER,
    };
    for (const std::string& content : cases) {
        EXPECT_EQ(report(content), 1);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(err_.str(), "zumplek: " + file() + ": not a results file of zumplek\n");
    }
}

TEST_F(Report, NamesAFileThatCannotBeReadAndNeverWaitsForAWriter) {
    const auto fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {dir_.path() / "absent.csv", "No such file or directory"},
        {dir_.path(), "it is a folder, not a file"},
        {fifo, "it is a FIFO (a named pipe), not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
    };
    for (const auto& [path, why] : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(run_report(path, out, err), 1);
        EXPECT_EQ(err.str(), "zumplek: " + path.string() + ": cannot be read: " + why + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(Report, ShowsNoControlCharacterOfANameOrAFileName) {
    EXPECT_EQ(report(HEADER + "2026-12-23T09:41:05,\"\x1b]0;x\x07"
                              "A\xc2\x9b\xe2\x80\xae\xff"
                              "\",0,00:04:10,5,30,no,\r\n"),
              0);
    EXPECT_EQ(names(), std::vector<std::string>{"?]0;x?A???"});
    ReportRequest request;
    request.results_file = dir_.write("\x1b[2Jr\x9b.csv", "x\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_report(request, out, err), 1);
    EXPECT_EQ(err.str(), "zumplek: " + (dir_.path() / "?[2Jr?.csv").string() +
                             ": not a results file of zumplek\n");
}

// A quote that the pupil typed before a name is the name's: only the writer's formula guard is
// taken off, by the report as by the page's results view.
TEST_F(Report, KeepsAQuoteTypedBeforeAName) {
    const std::string rows = HEADER +
                             "2026-12-23T09:41:05,'Bob,0,00:04:10,5,30,no,,7.b\r\n"
                             "2026-12-23T09:48:30,\"'=Nagy, Éva\",3,00:05:02,4,30,no,He,7.b\r\n";
    EXPECT_EQ(report(rows), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"'Bob", "=Nagy, Éva"}));
}

TEST_F(Report, CutsALongNameWithAnEllipsis) {
    const std::string name = "Ádám " + std::string(60000, 'x');
    EXPECT_EQ(report(HEADER + "2026-12-23T09:41:05," + name + ",0,00:04:10,5,30,no,\r\n"), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"Ádám " + std::string(18, 'x') + "…"});
    EXPECT_LT(out_.str().size(), 1000u);
}

TEST_F(Report, CountsOnlyThePassesOfTheClassAndTheDaysAskedFor) {
    struct Case {
        const char* name;
        ReportFilter filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"everything", {}, {"Kovács Anna", "Kiss, Béla", "=Nagy Cili", "Tóth Dani"}},
        {"class", {"7.b", {}, {}}, {"=Nagy Cili"}},
        {"no_class_label", {"", {}, {}}, {"Kovács Anna", "Kiss, Béla"}},
        {"since", {{}, "2026-12-24", {}}, {"Tóth Dani"}},
        {"until", {{}, {}, "2026-12-23"}, {"Kovács Anna", "Kiss, Béla", "=Nagy Cili"}},
        {"one_day", {{}, "2026-12-23", "2026-12-23"}, {"Kovács Anna", "Kiss, Béla", "=Nagy Cili"}},
        {"class_and_days", {"7.a", "2026-12-01", "2026-12-31"}, {"Tóth Dani"}},
        {"nothing", {"7.a", {}, "2026-12-23"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report(CLASS_FILE, c.filter), 0) << c.name;
        EXPECT_EQ(names(), c.names) << c.name;
        EXPECT_NE(out_.str().find("Passes: " + std::to_string(c.names.size()) + "\n"),
                  std::string::npos)
            << c.name;
    }
    EXPECT_EQ(report(CLASS_FILE, {"7.b", {}, {}}), 0);
    EXPECT_NE(out_.str().find("Average mark: 4.00\n\nMarks\n  5  0\n  4  1  #\n"),
              std::string::npos);
    EXPECT_NE(out_.str().find("most often\n  Li  1\n  Cl  1\n  Au  1\n  Hg  1\n"),
              std::string::npos);
}

// The page goes only where a regular file may be replaced whole; anything else is refused
// before a byte is written, and nothing is left beside it.
TEST_F(Report, WritesThePageOnlyOverARegularFile) {
    const auto results = dir_.write("r.csv", CLASS_FILE);
    const auto folder = dir_.path() / "folder";
    std::filesystem::create_directories(folder);
    const auto link = dir_.path() / "link.html";
    std::filesystem::create_symlink(dir_.path() / "elsewhere.html", link);
    const auto fifo = dir_.path() / "fifo.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path page;
        std::string message;
    };
    const Case cases[] = {
        {folder, "cannot write the page " + folder.string() + ": it is a folder"},
        {link, "cannot write the page " + link.string() +
                   ": it is a symbolic link, which is never written through (name the file "
                   "itself)"},
        {fifo, "cannot write the page " + fifo.string() +
                   ": it is a FIFO (a named pipe), not a regular file"},
        {"/dev/null", "cannot write the page /dev/null: it is a device, not a regular file"},
        {results, results.string() + ": the page cannot be written over the results file"},
        {dir_.path() / "no" / "p.html", "cannot write the page " +
                                            (dir_.path() / "no" / "p.html").string() +
                                            ": No such file or directory"},
    };
    for (const Case& c : cases) {
        ReportRequest request;
        request.results_file = results;
        request.html_file = c.page;
        std::ostringstream out, err;
        EXPECT_EQ(run_report(request, out, err), 1) << c.page;
        EXPECT_EQ(err.str(), "zumplek: " + c.message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "elsewhere.html"));
    EXPECT_EQ(testing::read_file(results), CLASS_FILE);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 4u) << "no temporary file is left";  // r.csv, folder, link, fifo

    // Over an old page: the new one, whole, with every pass and nothing unescaped.
    const auto page = dir_.write("p.html", "old");
    ReportRequest request;
    request.results_file = dir_.write("r.csv", CLASS_FILE +
                                                   "2026-12-24T11:00:00,\"<b>&\"\"'Zoé</b>\",0,"
                                                   "00:04:00,5,30,no,,7.a\r\n");
    request.html_file = page;
    std::ostringstream out, err;
    EXPECT_EQ(run_report(request, out, err), 0) << err.str();
    const std::string html = testing::read_file(page);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"hu\">")) << html.substr(0, 40);
    EXPECT_TRUE(html.ends_with("</html>\n"));
    EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;&#39;Zoé&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // In English the average has a decimal point (in Hungarian a comma:
    // tests/stages/70-report-page.sh).
    EXPECT_NE(html.find("<p class=\"average\" id=\"average\">Average mark: 3.80</p>"),
              std::string::npos);
    EXPECT_NE(html.find("<li data-symbol=\"Li\">Li – lítium: 2</li>"), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = html.find("<tr><td>"); at != std::string::npos;
         at = html.find("<tr><td>", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 5u);
}

TEST(ReportDay, TakesOnlyARealDay) {
    for (const char* day : {"2026-12-23", "2024-02-29", "2000-02-29", "2026-01-31"}) {
        EXPECT_TRUE(is_report_day(day)) << day;
    }
    for (const char* day : {"2026-12-32", "2025-02-29", "1900-02-29", "2026-13-01", "2026-00-10",
                            "2026-1-23", "26-12-23", "2026-12-23T09:00:00", "", "2026/12/23"}) {
        EXPECT_FALSE(is_report_day(day)) << day;
    }
}

TEST(ElementName, IsTheTablesNameInUtf8) {
    EXPECT_EQ(element_name_utf8(0), "hidrogén");
    EXPECT_EQ(element_name_utf8(1), "hélium");
    EXPECT_EQ(element_name_utf8(16), "klór");
    EXPECT_EQ(element_name_utf8(24), "ezüst");
    EXPECT_EQ(element_name_utf8(25), "ón");
    EXPECT_EQ(element_name_utf8(29), "ólom");
}

}  // namespace
}  // namespace zumplek
