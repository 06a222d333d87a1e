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

#include "app/report/report_book.hpp"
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

// Class by class, classes in order and passes without a class last; each line with what
// happened; a comparison at the end.
const char* const CLASS_REPORT =
    "Class 7.a\n"
    "\n"
    "date and time     name                      class     errors  time      mark  answered  time "
    "up\n"
    "2026-12-24 10:03  Tóth Dani                 7.a           25  00:06:10     1        12  yes\n"
    "\n"
    "Passes: 1\n"
    "Average mark: 1.00\n"
    "\n"
    "Marks\n"
    "  5  0\n"
    "  4  0\n"
    "  3  0\n"
    "  2  0\n"
    "  1  1  #\n"
    "\n"
    "Answered wrong most often\n"
    "  Li  1\n"
    "\n"
    "Pupils\n"
    "  name                      passes  best  last\n"
    "  Tóth Dani                      1     1  1\n"
    "\n"
    "Class 7.b\n"
    "\n"
    "date and time     name                      class     errors  time      mark  answered  time "
    "up\n"
    "2026-12-23 09:55  =Nagy Cili                7.b            4  00:05:40     4        30  no\n"
    "\n"
    "Passes: 1\n"
    "Average mark: 4.00\n"
    "\n"
    "Marks\n"
    "  5  0\n"
    "  4  1  #\n"
    "  3  0\n"
    "  2  0\n"
    "  1  0\n"
    "\n"
    "Answered wrong most often\n"
    "  Li  1\n"
    "  Cl  1\n"
    "  Au  1\n"
    "  Hg  1\n"
    "\n"
    "Pupils\n"
    "  name                      passes  best  last\n"
    "  =Nagy Cili                     1     4  4\n"
    "\n"
    "Passes without a class\n"
    "\n"
    "date and time     name                      class     errors  time      mark  answered  time "
    "up\n"
    "2026-12-23 09:41  Kovács Anna                              0  00:04:10     5        30  no\n"
    "2026-12-23 09:48  Kiss, Béla                               3  00:05:02     4        30  no\n"
    "\n"
    "Passes: 2\n"
    "Average mark: 4.50\n"
    "\n"
    "Marks\n"
    "  5  1  #\n"
    "  4  1  #\n"
    "  3  0\n"
    "  2  0\n"
    "  1  0\n"
    "\n"
    "Answered wrong most often\n"
    "  He  1\n"
    "  Cl  1\n"
    "  Au  1\n"
    "\n"
    "Pupils\n"
    "  name                      passes  best  last\n"
    "  Kiss, Béla                     1     4  4\n"
    "  Kovács Anna                    1     5  5\n"
    "\n"
    "The classes compared\n"
    "  class  passes  average\n"
    "  7.a         1     1.00\n"
    "  7.b         1     4.00\n"
    "  -           2     4.50\n";

class Report : public ::testing::Test {
protected:
    int report(const std::string& content, ReportFilter filter = {}) {
        ReportRequest request;
        request.results_files = {dir_.write("r.csv", content)};
        request.filter = std::move(filter);
        out_.str("");
        err_.str("");
        return run_report(request, out_, err_);
    }
    std::string file() const { return (dir_.path() / "r.csv").string(); }
    // The names in the tables of passes, in order, class by class.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        std::istringstream lines(out_.str());
        std::string line;
        bool in_table = false;
        while (std::getline(lines, line)) {
            if (line.starts_with("date and time ")) {
                in_table = true;
                continue;
            }
            if (line.empty()) in_table = false;
            if (!in_table) continue;
            // The name column: 24 characters after the date and two blanks.
            std::size_t end = NAME_START;
            for (int shown = 0; shown < 24 && end < line.size(); ++shown) {
                do {
                    ++end;
                } while (end < line.size() &&
                         (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80);
            }
            const std::string name = line.substr(NAME_START, end - NAME_START);
            found.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return found;
    }
    static constexpr std::size_t NAME_START = 18;  // "2026-12-23 09:41  "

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
    std::string top = out.substr(out.find("Answered wrong most often\n"));
    top.erase(top.find("\nPupils"));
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
    const std::string later = "2026-12-23T10:41:05,Anna,0,00:04:10,5,30,no,\r\n";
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
        EXPECT_EQ(report(HEADER + good + c.row + later), 0) << c.row;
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
        // Later passes (later times: a pass found twice would count once).
        const auto at = [](std::string row, const char* time) { return row.replace(11, 8, time); };
        for (const std::string& row :
             {at(quoted, "09:55:30"), at(good, "09:56:05"), at(quoted, "09:57:30")}) {
            ASSERT_EQ(append_results_row(file, row), std::nullopt) << cut;
        }
        ReportRequest request;
        request.results_files = {file};
        out_.str("");
        err_.str("");
        EXPECT_EQ(run_report(request, out_, err_), 0) << cut;
        // The torn row itself may read as a pass (cut where a cell ends) or be skipped with
        // one message; the three rows after it are always reported.
        const std::string told = err_.str();
        const bool torn_is_a_pass = told.empty();
        // The passes of every class together.
        std::size_t passes = 0;
        for (std::size_t found = out_.str().find("\nPasses: "); found != std::string::npos;
             found = out_.str().find("\nPasses: ", found + 1)) {
            passes += std::stoul(out_.str().substr(found + 9));
        }
        EXPECT_EQ(passes, torn_is_a_pass ? 5u : 4u) << "cut at " << cut << out_.str();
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
    request.results_files = {dir_.write("\x1b[2Jr\x9b.csv", "x\n")};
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

// However many names a file holds, the report keeps a bounded amount of them: a file of long
// distinct names stops with a message at the first pass it has no room for.
TEST_F(Report, StopsWhenThePassesNamesWouldPassItsBound) {
    const std::string long_name(60000, 'x');
    std::string rows = HEADER;
    std::size_t kept_bytes = 0;
    int line = 1;
    for (int i = 0; kept_bytes <= MOST_TEXT_BYTES; ++i) {
        const std::string name = std::to_string(i) + long_name;
        kept_bytes += 2 * name.size() + 2 * 3;  // the name and, once, the class label "7.b"
        rows += "2026-12-23T09:41:05," + name + ",0,00:04:10,5,30,no,,7.b\r\n";
        ++line;
    }
    EXPECT_EQ(report(rows), 1);
    EXPECT_EQ(err_.str(), "zumplek: " + file() + ":" + std::to_string(line) +
                              ": more passes than one report holds: report on fewer files, or "
                              "on a part with --class, --since or --until\n");
}

// A voided pass is left out of the report (and said so), wherever its mark stands; a pass of
// the same moment with another name stays.
TEST_F(Report, LeavesOutThePassesTheTeacherVoided) {
    const std::string rows = HEADER +
                             "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n"
                             "2026-12-23T09:41:05,Béla,3,00:05:02,4,30,no,He,7.b\r\n"
                             "2026-12-23T09:48:30,Cili,9,00:06:00,2,25,yes,,7.b\r\n" +
                             void_mark_row("2026-12-23T09:41:05", "Anna", "7.b") +
                             void_mark_row("2026-12-23T09:48:30", "Cili");
    EXPECT_EQ(report(rows), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"Béla"});
    EXPECT_NE(out_.str().find("2 passes were voided by the teacher and are left out."),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(err_.str(), "");
}

// --void finds the one pass of its moment, appends its mark (nothing rewritten) and reports
// without it; a moment of no pass, or of several, is told and changes nothing.
TEST_F(Report, VoidsThePassOfAMomentAfterTheFact) {
    const std::string rows = HEADER +
                             "2026-12-23T09:41:05,\"'=Anna\",0,00:04:10,5,30,no,,7.b\r\n"
                             "2026-12-23T09:48:30,Béla,3,00:05:02,4,30,no,He,7.b\r\n"
                             "2026-12-23T09:48:59,Cili,1,00:05:40,5,30,no,,7.b\r\n";
    const auto run = [&](const std::string& moment) {
        ReportRequest request;
        request.results_files = {file()};
        request.void_pass = moment;
        out_.str("");
        err_.str("");
        return run_report(request, out_, err_);
    };
    dir_.write("r.csv", rows);
    EXPECT_EQ(run("2026-12-23T09:41"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Béla", "Cili"}));
    EXPECT_EQ(err_.str(), "zumplek: voided the pass of =Anna at 2026-12-23T09:41:05\n");
    const std::string voided = rows + void_mark_row("2026-12-23T09:41:05", "=Anna", "7.b");
    EXPECT_EQ(testing::read_file(file()), voided);

    struct Case {
        const char* moment;
        std::string told;
    };
    const Case refused[] = {
        {"2026-12-23T09:41", "zumplek: " + file() + ": no pass of 2026-12-23T09:41 to void\n"},
        {"2026-12-23T09:48",
         "zumplek: " + file() +
             ": more than one pass of 2026-12-23T09:48; give its time to the second:\n"
             "  2026-12-23T09:48:30  Béla\n  2026-12-23T09:48:59  Cili\n"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.moment), 1) << c.moment;
        EXPECT_EQ(err_.str(), c.told);
        EXPECT_EQ(testing::read_file(file()), voided) << c.moment;
    }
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
        {"everything", {}, {"Tóth Dani", "=Nagy Cili", "Kovács Anna", "Kiss, Béla"}},
        {"class_in_another_case", {"7.B", {}, {}}, {"=Nagy Cili"}},
        {"class", {"7.b", {}, {}}, {"=Nagy Cili"}},
        {"no_class_label", {"", {}, {}}, {"Kovács Anna", "Kiss, Béla"}},
        {"since", {{}, "2026-12-24", {}}, {"Tóth Dani"}},
        {"until", {{}, {}, "2026-12-23"}, {"=Nagy Cili", "Kovács Anna", "Kiss, Béla"}},
        {"one_day", {{}, "2026-12-23", "2026-12-23"}, {"=Nagy Cili", "Kovács Anna", "Kiss, Béla"}},
        {"class_and_days", {"7.a", "2026-12-01", "2026-12-31"}, {"Tóth Dani"}},
        {"nothing", {"7.a", {}, "2026-12-23"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report(CLASS_FILE, c.filter), 0) << c.name;
        EXPECT_EQ(names(), c.names) << c.name;
        // Each class counts its own passes.
        std::size_t counted = 0;
        for (std::size_t at = out_.str().find("Passes: "); at != std::string::npos;
             at = out_.str().find("Passes: ", at + 1)) {
            counted += std::stoul(out_.str().substr(at + 8));
        }
        EXPECT_EQ(counted, c.names.size()) << c.name;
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
        request.results_files = {results};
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
    request.results_files = {dir_.write("r.csv", CLASS_FILE +
                                                     "2026-12-24T11:00:00,\"<b>&\"\"'Zoé</b>\",0,"
                                                     "00:04:00,5,30,no,,7.a\r\n")};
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
    // Class 7.a: Tóth Dani's 1 and Zoé's 5; Li answered wrong on one of its two passes.
    const std::string class_a =
        html.substr(html.find("<section class=\"class\" data-class=\"7.a\">"));
    EXPECT_NE(class_a.find("<p class=\"average\">Average mark: 3.00</p>"), std::string::npos);
    EXPECT_NE(class_a.find("<tr data-symbol=\"Li\"><td>Li</td><td>lítium</td><td "
                           "class=\"number\">1</td><td class=\"number\">50%</td></tr>"),
              std::string::npos);
    EXPECT_NE(class_a.find("<td data-value=\"2026-12-24T10:03:00\">2026-12-24 10:03</td><td>Tóth "
                           "Dani</td><td>7.a</td><td class=\"number\">25</td><td>00:06:10</td><td "
                           "class=\"number\">1</td><td class=\"number\">12</td><td>yes</td><td "
                           "class=\"wrong\">Li</td>"),
              std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = html.find("<tr><td data-value="); at != std::string::npos;
         at = html.find("<tr><td data-value=", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 5u);
}

// Files from several machines, given one by one or as a folder, make one list: a repeated
// header is passed over, and the same pass found in two files counts once.
TEST_F(Report, OfManyMachinesCountsEachPassOnce) {
    const std::string first = "2026-12-23T09:41:05,Kovács Anna,0,00:04:10,5,30,no,,7.b\r\n";
    const std::string second = "2026-12-23T09:48:30,Kiss Béla,3,00:05:02,4,30,no,He,7.b\r\n";
    // The same moment, another pupil: a pass of its own.
    const std::string beside = "2026-12-23T09:41:05,Tóth Dani,25,00:06:10,1,12,yes,Li,7.b\r\n";
    const auto machines = dir_.path() / "gepek";
    std::filesystem::create_directories(machines);
    const auto one = dir_.write("gepek/gep1.csv", HEADER + first + second);
    const auto two = dir_.write("gepek/gep2.csv", HEADER + second + beside);
    dir_.write("gepek/notes.txt", "not read");
    const auto joined = dir_.write("joined.csv", HEADER + first + HEADER + second + first);
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> files;
        std::uint64_t passes, twice;
    };
    const Case cases[] = {
        {"two_files", {one, two}, 3, 1},
        {"a_folder", {machines}, 3, 1},
        {"a_folder_and_its_file_again", {machines, one}, 3, 3},
        {"files_put_together", {joined}, 2, 1},
    };
    for (const Case& c : cases) {
        ReportRequest request;
        request.results_files = c.files;
        std::ostringstream out, err;
        EXPECT_EQ(run_report(request, out, err), 0) << c.name;
        EXPECT_EQ(err.str(), "") << c.name;
        EXPECT_NE(out.str().find("Passes: " + std::to_string(c.passes) + "\n"), std::string::npos)
            << c.name << out.str();
        const std::string note = std::to_string(c.twice) +
                                 (c.twice == 1 ? " pass was found twice and is counted once."
                                               : " passes were found twice and are counted once.");
        EXPECT_NE(out.str().find(note), std::string::npos) << c.name << out.str();
    }
    // The page names what it read, a folder given with its slash as well.
    ReportRequest named;
    named.results_files = {machines.string() + "/", two};
    named.html_file = dir_.path() / "p.html";
    std::ostringstream named_out, named_err;
    ASSERT_EQ(run_report(named, named_out, named_err), 0) << named_err.str();
    EXPECT_NE(testing::read_file(*named.html_file)
                  .find("<p class=\"source\">Files: gepek, gep2.csv · "
                        "3 passes were found twice and are counted "
                        "once.</p>"),
              std::string::npos);

    ReportRequest request;
    request.results_files = {dir_.path() / "empty"};
    std::filesystem::create_directories(request.results_files[0]);
    std::ostringstream out, err;
    EXPECT_EQ(run_report(request, out, err), 1);
    EXPECT_EQ(err.str(), "zumplek: " + request.results_files[0].string() +
                             ": the folder holds no results file (*.csv)\n");
}

TEST_F(Report, ListsTheClassesThereAreWhenNoneMatches) {
    EXPECT_EQ(report(CLASS_FILE, {"7.c", {}, {}}), 0);
    EXPECT_TRUE(out_.str().starts_with(
        "No pass is of class 7.c. The classes there are: 7.a, 7.b.\n\nPasses: 0\n"))
        << out_.str();
    EXPECT_EQ(report(HEADER + "2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,\r\n", {"7.c", {}, {}}),
              0);
    EXPECT_TRUE(out_.str().starts_with("No pass is of class 7.c; no pass has a class.\n"));
}

// Each pupil (a name in a class) over the term: the passes, the best mark and the last one,
// in the order of the day whatever the order of the files.
TEST_F(Report, ShowsEachPupilOverTheTerm) {
    EXPECT_EQ(report(HEADER + "2026-12-01T09:00:00,Anna,3,00:05:00,4,30,no,He,7.b\r\n"
                              "2026-12-08T09:00:00,Anna,0,00:05:00,5,30,no,,7.b\r\n"
                              "2026-12-03T09:00:00,Béla,12,00:05:00,2,30,no,,7.b\r\n"
                              "2026-12-02T09:00:00,Anna,9,00:05:00,3,30,no,,7.a\r\n"
                              "2026-12-15T09:00:00,Anna,5,00:05:00,3,30,no,He Li,7.b\r\n"),
              0);
    const std::string out = out_.str();
    const std::string pupils_b = out.substr(out.find("Pupils\n", out.find("Class 7.b")));
    EXPECT_TRUE(
        pupils_b.starts_with("Pupils\n"
                             "  name                      passes  best  last\n"
                             "  Anna                           3     5  3\n"
                             "  Béla                           1     2  2\n"))
        << pupils_b;
    const std::string pupils_a = out.substr(out.find("Pupils\n", out.find("Class 7.a")));
    EXPECT_TRUE(
        pupils_a.starts_with("Pupils\n"
                             "  name                      passes  best  last\n"
                             "  Anna                           1     3  3\n\n"))
        << pupils_a;
    EXPECT_NE(out.find("The classes compared\n"
                       "  class  passes  average\n"
                       "  7.a         1     3.00\n"
                       "  7.b         4     3.50\n"),
              std::string::npos)
        << out;
    // The page gives each pupil's wrong symbols over the term, most often first.
    ReportRequest request;
    request.results_files = {dir_.path() / "r.csv"};
    request.html_file = dir_.path() / "p.html";
    std::ostringstream out_page, err_page;
    ASSERT_EQ(run_report(request, out_page, err_page), 0) << err_page.str();
    const std::string html = testing::read_file(*request.html_file);
    EXPECT_NE(
        html.find("<tr><td>Anna</td><td class=\"number\">3</td><td class=\"number\">5</td><td "
                  "class=\"number\">3</td><td class=\"wrong\">He ×2, Li</td></tr>"),
        std::string::npos)
        << html;
    EXPECT_NE(
        html.find("<tr><td>Béla</td><td class=\"number\">1</td><td class=\"number\">2</td><td "
                  "class=\"number\">2</td><td class=\"wrong\"></td></tr>"),
        std::string::npos);
}

TEST(ReportDayAsWritten, TakesTheIsoAndTheHungarianForm) {
    const std::pair<const char*, const char*> good[] = {
        {"2026-12-01", "2026-12-01"},  {"2026.12.01.", "2026-12-01"},
        {"2026.12.01", "2026-12-01"},  {"2026. 12. 01.", "2026-12-01"},
        {"2024.02.29.", "2024-02-29"},
    };
    for (const auto& [text, iso] : good) EXPECT_EQ(report_day(text), iso) << text;
    for (const char* text : {"2026.02.30.", "2026.12.1.", "26.12.01.", "2026.12.01..", "2026.12-01",
                             "2026 12 01", "2026.12.", "", "2026.  12. 01."}) {
        EXPECT_EQ(report_day(text), std::nullopt) << text;
    }
}

TEST(FoldedLabel, MakesOneClassOfLabelsInAnyCase) {
    EXPECT_EQ(folded_label("7.B"), folded_label("7.b"));
    EXPECT_EQ(folded_label("ÁÉÍÓÖŐÚÜŰ Osztály"), "áéíóöőúüű osztály");
    EXPECT_NE(folded_label("7.a"), folded_label("7.b"));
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

namespace zumplek {
namespace {

// A store's rows, without a header, counted as a file's are: each pass once, a voided one left
// out, a row that is no pass passed over, the time-up and answered cells as written.
TEST(BookOfRows, CountsAStoresRowsAsAFilesRows) {
    const std::string anna = "2026-12-23T09:41:05,Anna,2,00:05:12,4,30,no,He Au,7.b\r\n";
    const std::string bela = "2026-12-23T09:42:00,Béla,12,00:06:00,1,5,yes,H Li,7.b\r\n";
    const std::string cili = "2026-12-23T09:43:00,Cili,0,00:04:00,5,30,no,,7.b\r\n";
    const std::string void_cili = void_mark_row("2026-12-23T09:43:00", "Cili", "7.b");
    const std::string broken = "2026-12-23T09:44:00,Dani,x,00:04:00,5,30,no,,7.b\r\n";
    const std::string rows_text[] = {anna, bela, anna, cili, void_cili, broken};
    std::vector<std::string_view> rows(std::begin(rows_text), std::end(rows_text));
    const ReportBook book = book_of_rows(rows);
    EXPECT_EQ(book.all.passes, 2u);
    EXPECT_EQ(book.twice, 1u);
    EXPECT_EQ(book.voided, 1u);
    EXPECT_EQ(book.all.marks[3], 1u);  // Anna's 4
    EXPECT_EQ(book.all.marks[0], 1u);  // Béla's 1
    ASSERT_EQ(book.passes.size(), 2u);
    EXPECT_EQ(book.name_of(book.passes[1]), "Béla");
    EXPECT_EQ(book.passes[1].answered(), 5);
    EXPECT_TRUE(book.passes[1].time_up());
    // He and Au (Anna), H and Li (Béla): four elements answered wrong, Cili's pass left out.
    EXPECT_EQ(book.all.most_wrong(10).size(), 4u);
}

}  // namespace
}  // namespace zumplek
