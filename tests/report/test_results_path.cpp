// Where RESULTS_FILE leads (home, absolute, or the program's data folder), and --open-report:
// the page in the cache folder, handed to the viewer as one argument whatever the path holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>

#include "app/report/open_report.hpp"
#include "app/results/results_file.hpp"
#include "app/results/results_path.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::read_file;
using testing::TempDir;

// The lambda keeps its own copy of the map, so the caller may pass a temporary, and the pointers
// it hands out stay good as long as that callable lives. A name not in the map gives null, as
// getenv does, while an empty value gives "", so a test can tell unset from empty.
Environment environment_of(const std::map<std::string, std::string>& values) {
    return [values](const char* name) -> const char* {
        const auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

TEST(ResultsPath, ExpandsHomeAndTakesARelativePathFromTheDataFolder) {
    TempDir dir;
    const std::string home = (dir.path() / "home").string();
    const std::string data = (dir.path() / "data").string();
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string written;
        std::string path;
    };
    // Only a leading "~/" stands for HOME: "~x/r.csv" is an ordinary relative path and lands under
    // data/zumplek. A relative XDG_DATA_HOME such as "rel" counts as unset, so "r.csv" then goes
    // to .local/share/zumplek under HOME.
    const Case cases[] = {
        {"home", {{"HOME", home}}, "~/eredmenyek.csv", home + "/eredmenyek.csv"},
        {"absolute", {{"HOME", home}}, "/srv/r.csv", "/srv/r.csv"},
        {"data_home",
         {{"HOME", home}, {"XDG_DATA_HOME", data}},
         "7.b.csv",
         data + "/zumplek/7.b.csv"},
        {"data_home_unset", {{"HOME", home}}, "r.csv", home + "/.local/share/zumplek/r.csv"},
        {"data_home_relative",
         {{"HOME", home}, {"XDG_DATA_HOME", "rel"}},
         "r.csv",
         home + "/.local/share/zumplek/r.csv"},
        {"a_tilde_alone_is_a_name",
         {{"HOME", home}, {"XDG_DATA_HOME", data}},
         "~x/r.csv",
         data + "/zumplek/~x/r.csv"},
    };
    for (const Case& c : cases) {
        const auto path = results_path(c.written, environment_of(c.environment));
        ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(path)) << c.name;
        EXPECT_EQ(std::get<std::filesystem::path>(path).string(), c.path) << c.name;
    }
    // The data folder is made for the user alone.
    struct stat status {};
    // Nothing in this test creates data/zumplek itself, so the check relies on the calls in the
    // loop above having made it.
    ASSERT_EQ(::stat((data + "/zumplek").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(ResultsPath, AHomeThatIsNotSetOrNotAbsoluteIsToldAsSuch) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string written;
        std::string why;
    };
    // An empty HOME is told as not set. The words "it begins with ~/ but" come only when the
    // written path asks for HOME itself; a relative path that merely falls back on it gets the
    // bare reason.
    const Case cases[] = {
        {{}, "~/r.csv", "it begins with ~/ but HOME is not set"},
        {{{"HOME", ""}}, "r.csv", "HOME is not set"},
        {{{"HOME", "rel/home"}},
         "~/r.csv",
         "it begins with ~/ but HOME is not an absolute path (it is rel/home)"},
        {{{"HOME", "rel/home"}}, "r.csv", "HOME is not an absolute path (it is rel/home)"},
    };
    for (const Case& c : cases) {
        const auto path = results_path(c.written, environment_of(c.environment));
        ASSERT_TRUE(std::holds_alternative<std::string>(path)) << c.why;
        EXPECT_EQ(std::get<std::string>(path), c.why);
    }
    // With no XDG_CACHE_HOME the cache folder also falls back on HOME, so "." is refused in the
    // same words.
    const auto cache = report_cache_folder(environment_of({{"HOME", "."}}));
    ASSERT_TRUE(std::holds_alternative<std::string>(cache));
    EXPECT_EQ(std::get<std::string>(cache), "HOME is not an absolute path (it is .)");
}

TEST(CheckedResultsFile, NamesThePathAndTheCause) {
    TempDir dir;
    const auto environment = environment_of({{"HOME", (dir.path() / "home").string()}});
    // The message carries the expanded path, not "~/r.csv", and the cause concerns the folder:
    // home does not exist yet.
    EXPECT_EQ(checked_results_file("~/r.csv", environment),
              (std::variant<std::filesystem::path, std::string>(
                  "RESULTS_FILE " + (dir.path() / "home" / "r.csv").string() +
                  ": its folder cannot be used: No such file or directory")));
    // Once the folder exists the same call gives the path, though the test has written no r.csv
    // there.
    std::filesystem::create_directories(dir.path() / "home");
    EXPECT_EQ(checked_results_file("~/r.csv", environment),
              (std::variant<std::filesystem::path, std::string>(dir.path() / "home" / "r.csv")));
}

// The viewer is a script that keeps its arguments, one a line, and a copy of the page.
TEST(OpenReport, WritesThePageIntoTheCacheAndHandsItOnAsOneArgument) {
    TempDir dir;
    const auto viewer = dir.write("viewer.sh",
                                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname "
                                  "\"$0\")/arguments\"\ncp \"$1\" \"$(dirname "
                                  "\"$0\")/shown.html\"\n");
    ::chmod(viewer.c_str(), 0700);
    // Blanks, a semicolon and a command substitution are all legal in a file name. The name is
    // relative, so it is looked for under XDG_DATA_HOME in zumplek, where the next statement
    // writes it.
    const std::string odd = "r $(touch gotcha); x.csv";
    dir.write("data/zumplek/" + odd, std::string(RESULTS_HEADER) +
                                         "2026-12-23T09:41:05,Anna,1,00:04:10,5,30,no,He,7.b\r\n");
    const auto environment = environment_of({{"HOME", (dir.path() / "home").string()},
                                             {"XDG_DATA_HOME", (dir.path() / "data").string()},
                                             {"XDG_CACHE_HOME", (dir.path() / "cache").string()}});
    std::ostringstream errors;
    EXPECT_EQ(open_report(std::filesystem::path(odd), errors, viewer.c_str(), environment), 0)
        << errors.str();
    const auto page = dir.path() / "cache" / "zumplek" / REPORT_PAGE_NAME;
    // A path split at a blank would give more than one line here. The file is read as soon as
    // open_report returns, so the call has to wait for the viewer to end.
    EXPECT_EQ(read_file(dir.path() / "arguments"), page.string() + "\n");
    EXPECT_EQ(read_file(dir.path() / "shown.html"), read_file(page));
    // The pupils' names for the teacher's eyes alone, whatever the umask or an old page's mode.
    struct stat status {};
    ASSERT_EQ(::stat(page.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ::chmod(page.c_str(), 0644);
    // With a mask of 0 the system strips no permission bits, so 0600 must come from the program.
    // The mask belongs to the whole process and is put back before the checks, so later tests keep
    // theirs.
    const mode_t old_mask = ::umask(0);
    EXPECT_EQ(open_report(std::filesystem::path(odd), errors, viewer.c_str(), environment), 0);
    ::umask(old_mask);
    ASSERT_EQ(::stat(page.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The single pass written above has He as its one wrong symbol, hence the count of 1.
    EXPECT_NE(read_file(page).find("<tr data-symbol=\"He\"><td>He</td><td>hélium</td><td "
                                   "class=\"number\">1</td>"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gotcha"));

    std::ostringstream none;
    // An empty optional stands for settings without RESULTS_FILE.
    EXPECT_EQ(open_report(std::nullopt, none, viewer.c_str(), environment), 1);
    EXPECT_EQ(none.str(), "zumplek: the settings keep no results (RESULTS_FILE is not set)\n");
    std::ostringstream failing;
    // /bin/false exits with a failure status, which open_report turns into its own 1 and a message
    // naming both the viewer and the page.
    EXPECT_EQ(open_report(std::filesystem::path(odd), failing, "/bin/false", environment), 1);
    EXPECT_EQ(failing.str(), "zumplek: /bin/false could not open " + page.string() + "\n");
}

}  // namespace
}  // namespace zumplek
