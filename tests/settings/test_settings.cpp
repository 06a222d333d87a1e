// The settings file: its form, every way it can be wrong (with the file and the line, and
// never the words), and the order of the places it is looked for.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "support/temp_dir.hpp"

namespace zumplek {
namespace {

using testing::TempDir;

// The name "t.conf" is a label for messages; the content is parsed straight from memory, so no
// such file has to exist. What parse_settings gives beside the words is dropped here, and tests
// that need the rest call it themselves.
SettingsWords parse(std::string_view content) {
    return parse_settings(content, "t.conf").words;
}

// Turns the outcome into text that can be compared whole. "(no error)" equals no expected message,
// so content that is wrongly accepted fails the comparison and shows why. An exception of another
// type is not caught here, so it fails the test as well.
std::string settings_error(std::string_view content) {
    try {
        parse(content);
    } catch (const SettingsError& error) {
        return error.what();
    }
    return "(no error)";
}

// The expected words are Text, not UTF-8, so they are compared in the form the prompt works with.
// That is how a case can expect a letter other than the one in its content, as the ő case does.
struct GoodCase {
    const char* name;
    const char* content;
    Text restart;
    Text quit;
};

class GoodSettings : public ::testing::TestWithParam<GoodCase> {};

// Both words are checked in each case, whichever comes first in the content, because the order of
// the two lines must not matter.
TEST_P(GoodSettings, GiveTheWords) {
    const SettingsWords words = parse(GetParam().content);
    EXPECT_EQ(words.restart.word, GetParam().restart);
    EXPECT_EQ(words.quit.word, GetParam().quit);
}

// A line is split at its first equals sign, so "QUIT_WORD = a#b=c\"d" gives a#b=c"d. A # opens a
// comment when it is the first mark on the line, and a quote is barred at the start of a word but
// not inside it. A line holding just a tab counts as blank, and the last line may lack its
// newline. Code page 437 has no ő, so "vége ő" is expected as "vége ö". The lambda makes the test
// names, which must be unique and hold letters, digits and underscores alone.
INSTANTIATE_TEST_SUITE_P(
    Forms, GoodSettings,
    ::testing::Values(
        GoodCase{"shipped", "RESTART_WORD = pim\nQUIT_WORD = hoxa\n", "pim"_t, "hoxa"_t},
        GoodCase{"comments_and_blank_lines",
                 "# the words\n\n   # indented comment\nQUIT_WORD = hoxa\n\t\nRESTART_WORD = pim",
                 "pim"_t, "hoxa"_t},
        GoodCase{"no_blanks_tabs_and_crlf", "RESTART_WORD=pim\r\n\tQUIT_WORD\t=\thoxa \r\n",
                 "pim"_t, "hoxa"_t},
        GoodCase{"byte_order_mark", "\xEF\xBB\xBFRESTART_WORD = pim\nQUIT_WORD = hoxa\n", "pim"_t,
                 "hoxa"_t},
        GoodCase{"case_kept_and_inner_blanks_and_marks",
                 "RESTART_WORD = Next Pupil\nQUIT_WORD = a#b=c\"d\n", "Next Pupil"_t, "a#b=c\"d"_t},
        GoodCase{"hungarian_letters_as_typed", "RESTART_WORD = kémia\nQUIT_WORD = vége ő\n",
                 "kémia"_t, "vége ö"_t}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The content is a std::string, unlike GoodCase's, because several cases are joined together from
// LONG_WORD or KEMIA_HASH.
struct BadCase {
    const char* name;
    std::string content;
    const char* message;  // the whole message
};

class BadSettings : public ::testing::TestWithParam<BadCase> {};

// The whole message is compared, so a change of wording in the parser has to be made here too.
TEST_P(BadSettings, NameTheFileTheLineAndTheFaultButNoWord) {
    const std::string message = settings_error(GetParam().content);
    EXPECT_EQ(message, GetParam().message);
    // Searches the message that was produced, so a case whose expected text itself quoted a word
    // would still fail. A new case that uses another word as its secret needs that word added to
    // this list, or the search passes over it.
    for (const char* word : {"pim", "hoxa", "zork", "kémia", "ä"}) {
        EXPECT_EQ(message.find(word), std::string::npos) << word;
    }
}

// One more than the 255 characters line input takes, so this is the shortest length refused.
// UndeliverableWords checks that 255 still passes.
const std::string LONG_WORD(256, 'x');
// The hash of "kémia" (its code-page-437 bytes), at the shipped cost.
const std::string KEMIA_HASH =
    "$argon2id$v=19$m=12288,t=3,p=1$Nchjf8ksULHbongRqdgRMA$DuYjO/QySskmP6ZGa3lLGI17/"
    "yEtctCb0iRmcM3f8TA";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadSettings,
    ::testing::Values(
        BadCase{"unknown_key", "RESTART_WORD = pim\nQUIT_WRD = hoxa\n",
                "t.conf:2: unknown setting; the settings are RESTART_WORD, QUIT_WORD, VOID_WORD "
                "(or RESTART_WORD_HASH, QUIT_WORD_HASH, VOID_WORD_HASH), RESULTS_FILE, "
                "FULLSCREEN, LOCK, VOLUME, CLASS, LISTEN, RESULTS_DB, DASHBOARD_KEY_HASH, "
                "TLS_CERT and TLS_KEY"},
        BadCase{"line_without_equals", "# words\nhoxa\n",
                "t.conf:2: expected a line of the form NAME = VALUE"},
        BadCase{"quit_word_missing", "RESTART_WORD = pim\n", "t.conf: QUIT_WORD is not set"},
        BadCase{"empty_file", "", "t.conf: RESTART_WORD is not set"},
        BadCase{"empty_word", "RESTART_WORD = pim\nQUIT_WORD =   \n",
                "t.conf:2: QUIT_WORD is empty"},
        BadCase{"no_code_page_form", "RESTART_WORD = pim€\nQUIT_WORD = hoxa\n",
                "t.conf:1: RESTART_WORD holds a character that code page 437 has no form for, "
                "so it cannot be typed at the prompt"},
        BadCase{"control_character", "RESTART_WORD = p\x01m\nQUIT_WORD = hoxa\n",
                "t.conf:1: RESTART_WORD holds a character that code page 437 has no form for, "
                "so it cannot be typed at the prompt"},
        BadCase{"too_long", "RESTART_WORD = " + LONG_WORD + "\nQUIT_WORD = hoxa\n",
                "t.conf:1: RESTART_WORD is longer than 255 characters, more than line input "
                "takes"},
        BadCase{"quoted", "RESTART_WORD = pim\nQUIT_WORD = \"hoxa\"\n",
                "t.conf:2: QUIT_WORD begins with a double quote, which line input takes as the "
                "start of a quoted reply (write the word without quotes)"},
        BadCase{"comma", "RESTART_WORD = pim,zork\nQUIT_WORD = hoxa\n",
                "t.conf:1: RESTART_WORD holds a comma, which line input refuses in a reply"},
        BadCase{"same_words", "RESTART_WORD = hoxa\n\nQUIT_WORD = hoxa\n",
                "t.conf:3: QUIT_WORD is the same word as RESTART_WORD (line 1); the two words "
                "must differ"},
        BadCase{"duplicated_key", "QUIT_WORD = hoxa\nRESTART_WORD = pim\nQUIT_WORD = zork\n",
                "t.conf:3: QUIT_WORD is set twice (first on line 1)"},
        BadCase{"empty_results_file", "RESTART_WORD = pim\nQUIT_WORD = hoxa\nRESULTS_FILE =\n",
                "t.conf:3: RESULTS_FILE is empty; leave the line out to keep no results"},
        BadCase{"results_file_is_a_folder", "RESULTS_FILE = /srv/zork/\n",
                "t.conf:1: RESULTS_FILE names a folder, not a file"},
        BadCase{"results_file_twice", "RESULTS_FILE = a.csv\nRESULTS_FILE = b.csv\n",
                "t.conf:2: RESULTS_FILE is set twice (first on line 1)"},
        BadCase{"fullscreen_not_a_truth_value", "FULLSCREEN = yes\n",
                "t.conf:1: FULLSCREEN must be true or false (igen or nem)"},
        BadCase{"fullscreen_in_capitals", "FULLSCREEN = TRUE\n",
                "t.conf:1: FULLSCREEN must be true or false (igen or nem)"},
        BadCase{"volume_above_100", "VOLUME = 101\n",
                "t.conf:1: VOLUME must be a whole number from 0 to 100"},
        BadCase{"volume_negative", "VOLUME = -1\n",
                "t.conf:1: VOLUME must be a whole number from 0 to 100"},
        BadCase{"volume_not_whole", "VOLUME = 50.5\n",
                "t.conf:1: VOLUME must be a whole number from 0 to 100"},
        BadCase{"listen_without_port", "LISTEN = 0.0.0.0\n",
                "t.conf:1: LISTEN must be HOST:PORT, such as 0.0.0.0:8437 or [::]:8437"},
        BadCase{"listen_ipv6_without_brackets", "LISTEN = ::1:8437\n",
                "t.conf:1: LISTEN must be HOST:PORT, such as 0.0.0.0:8437 or [::]:8437"},
        BadCase{"listen_port_not_a_number", "LISTEN = 0.0.0.0:http\n",
                "t.conf:1: LISTEN must be HOST:PORT, such as 0.0.0.0:8437 or [::]:8437"},
        BadCase{"results_db_not_postgres", "RESULTS_DB = mysql://x/y\n",
                "t.conf:1: RESULTS_DB must be a PostgreSQL address, postgresql://..."},
        BadCase{"listen_twice", "LISTEN = a:1\nLISTEN = a:1\n",
                "t.conf:2: LISTEN is set twice (first on line 1)"},
        BadCase{"volume_twice", "VOLUME = 5\nVOLUME = 5\n",
                "t.conf:2: VOLUME is set twice (first on line 1)"},
        BadCase{"fullscreen_empty", "FULLSCREEN =\n",
                "t.conf:1: FULLSCREEN must be true or false (igen or nem)"},
        BadCase{"fullscreen_twice", "FULLSCREEN = true\n# x\nFULLSCREEN = false\n",
                "t.conf:3: FULLSCREEN is set twice (first on line 1)"},
        BadCase{"lock_not_a_truth_value", "LOCK = 1\n",
                "t.conf:1: LOCK must be true or false (igen or nem)"},
        BadCase{"lock_twice", "LOCK = true\nLOCK = true\n",
                "t.conf:2: LOCK is set twice (first on line 1)"},
        BadCase{"word_and_its_hash", "RESTART_WORD = pim\nRESTART_WORD_HASH = " + KEMIA_HASH,
                "t.conf:2: RESTART_WORD_HASH gives a word that line 1 already gives; set the "
                "word or its hash, not both"},
        BadCase{"hash_twice", "QUIT_WORD_HASH = " + KEMIA_HASH + "\nQUIT_WORD_HASH = " + KEMIA_HASH,
                "t.conf:2: QUIT_WORD_HASH is set twice (first on line 1)"},
        BadCase{"plain_word_is_the_hashed_one",
                "QUIT_WORD_HASH = " + KEMIA_HASH + "\nRESTART_WORD = kémia\n",
                "t.conf:2: RESTART_WORD is the same word as QUIT_WORD (line 1); the two words "
                "must differ"},
        BadCase{"void_word_is_the_quit_word",
                "QUIT_WORD = hoxa\nRESTART_WORD = pim\nVOID_WORD = hoxa\n",
                "t.conf:3: VOID_WORD is the same word as QUIT_WORD (line 1); the two words "
                "must differ"},
        BadCase{"void_word_twice",
                "QUIT_WORD = hoxa\nRESTART_WORD = pim\nVOID_WORD = a\nVOID_WORD = b\n",
                "t.conf:4: VOID_WORD is set twice (first on line 3)"},
        BadCase{"hashed_word_is_the_plain_one",
                "RESTART_WORD = kémia\nQUIT_WORD_HASH = " + KEMIA_HASH + "\n",
                "t.conf:2: QUIT_WORD_HASH is the same word as RESTART_WORD (line 1); the two "
                "words must differ"},
        BadCase{"hash_quicker_to_guess_than_allowed",
                "QUIT_WORD_HASH = $argon2id$v=19$m=8,t=1,p=1$5TdE+1201woLdnKVV0BFVQ$"
                "PyMqE2b8ryYDmWdCMWaOxqljw3+rgxj0B3zwKWOf+u4\n",
                "t.conf:1: QUIT_WORD_HASH is quicker to guess than this program allows: it must "
                "cost at least one of m=47104,t=1; m=19456,t=2; m=12288,t=3; m=9216,t=4 (make "
                "one with zumplek --hash-word)"},
        BadCase{"dashboard_key_in_place_of_its_hash", "DASHBOARD_KEY_HASH = zork\n",
                "t.conf:1: DASHBOARD_KEY_HASH is not an Argon2id hash of the form "
                "$argon2id$v=19$m=...,t=...,p=1$SALT$HASH (make one with zumplek --hash-word)"},
        BadCase{"dashboard_key_twice",
                "DASHBOARD_KEY_HASH = " + KEMIA_HASH + "\nDASHBOARD_KEY_HASH = " + KEMIA_HASH,
                "t.conf:2: DASHBOARD_KEY_HASH is set twice (first on line 1)"},
        BadCase{"tls_key_without_cert", "RESTART_WORD = pim\nQUIT_WORD = hoxa\nTLS_KEY = k.pem\n",
                "t.conf:3: TLS_KEY is set without TLS_CERT; set both or neither"},
        BadCase{"tls_cert_without_key", "TLS_CERT = c.pem\nRESTART_WORD = pim\nQUIT_WORD = hoxa\n",
                "t.conf:1: TLS_CERT is set without TLS_KEY; set both or neither"},
        BadCase{"tls_cert_a_folder", "TLS_CERT = /etc/ssl/\n",
                "t.conf:1: TLS_CERT must name a file"},
        BadCase{"tls_key_empty", "TLS_KEY =\n", "t.conf:1: TLS_KEY must name a file"},
        BadCase{"word_in_place_of_its_hash", "RESTART_WORD = pim\nQUIT_WORD_HASH = hoxa\n",
                "t.conf:2: QUIT_WORD_HASH is not an Argon2id hash of the form "
                "$argon2id$v=19$m=...,t=...,p=1$SALT$HASH (make one with zumplek --hash-word)"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The optional settings beside the words: RESULTS_FILE as written, FULLSCREEN true or false.
TEST(OptionalSettings, AreReadWhenGivenAndOffWhenNot) {
    const std::string words = "RESTART_WORD = pim\nQUIT_WORD = hoxa\n";
    // The baseline for the defaults checked further down: what a file with nothing but the two
    // words gives.
    const Settings none = parse_settings(words, "t.conf");
    EXPECT_EQ(none.results_file, std::nullopt);
    EXPECT_FALSE(none.fullscreen);

    // Blanks around the value go, those inside it stay, and so do the letters beyond ASCII. The
    // second line ends in "\r\n", whose carriage return must not become part of "true".
    const Settings both = parse_settings(
        words + "RESULTS_FILE =  eredmények/7.b osztály.csv \nFULLSCREEN = true\r\n", "t.conf");
    EXPECT_EQ(both.results_file, std::filesystem::path("eredmények/7.b osztály.csv"));
    EXPECT_TRUE(both.fullscreen);
    EXPECT_FALSE(parse_settings(words + "FULLSCREEN=false\n", "t.conf").fullscreen);

    // The default is 100, so reading "VOLUME = 100" could not by itself show that the line has an
    // effect; 0 and 7 show it. 0 and 100 are also the two ends of the range, both allowed.
    EXPECT_EQ(none.volume, 100);
    for (const int volume : {0, 7, 100}) {
        const auto line = "VOLUME = " + std::to_string(volume) + "\n";
        EXPECT_EQ(parse_settings(words + line, "t.conf").volume, volume);
    }

    // Without a LISTEN line the address is all IPv4 interfaces at port 8437. The parentheses
    // around ListenAddress{...} are needed because the macro would otherwise take the comma inside
    // the braces as the start of another argument.
    EXPECT_EQ(none.listen, (ListenAddress{"0.0.0.0", 8437}));
    EXPECT_EQ(none.results_db, std::nullopt);
    EXPECT_EQ(parse_settings(words + "RESULTS_DB = postgresql://iskola/eredmenyek\n", "t.conf")
                  .results_db,
              "postgresql://iskola/eredmenyek");
    // The class server's own: the dashboard's key as a hash, the certificate and its key.
    EXPECT_EQ(none.dashboard_key_hash, std::nullopt);
    EXPECT_EQ(none.tls_cert, std::nullopt);
    EXPECT_EQ(none.tls_key, std::nullopt);
    // The certificate and its key are given together, since one without the other is refused.
    const Settings server = parse_settings(words + "DASHBOARD_KEY_HASH = " + KEMIA_HASH +
                                               "\nTLS_CERT = iskola.pem\nTLS_KEY = /etc/k.pem\n",
                                           "t.conf");
    // The hash is kept as the full string, with its parameters and salt, because checking a key
    // against it later needs them.
    EXPECT_EQ(server.dashboard_key_hash, KEMIA_HASH);
    EXPECT_EQ(server.tls_cert, std::filesystem::path("iskola.pem"));
    EXPECT_EQ(server.tls_key, std::filesystem::path("/etc/k.pem"));
    // The port is what follows the last colon of the value. An IPv6 host holds colons of its own,
    // so it has to be written in brackets, and these are taken off: "[::]:8437" gives the host
    // "::" and the port 8437.
    EXPECT_EQ(parse_settings(words + "LISTEN = 192.0.2.5:80\n", "t.conf").listen,
              (ListenAddress{"192.0.2.5", 80}));
    EXPECT_EQ(parse_settings(words + "LISTEN = [::]:8437\n", "t.conf").listen,
              (ListenAddress{"::", 8437}));
    // A host name is taken as well as a number, without being looked up here, and 0 is a valid
    // port.
    EXPECT_EQ(parse_settings(words + "LISTEN = tanari-gep:0\n", "t.conf").listen,
              (ListenAddress{"tanari-gep", 0}));
}

// The lock reaches two places: the setting itself and the words, which change how they treat the
// title screen.
TEST(OptionalSettings, TheLockIsOffUnlessSetTrue) {
    const std::string words = "RESTART_WORD = pim\nQUIT_WORD = hoxa\n";
    EXPECT_FALSE(parse_settings(words, "t.conf").lock);
    EXPECT_TRUE(parse_settings(words + "LOCK = true\n", "t.conf").lock);
    EXPECT_FALSE(parse_settings(words + "LOCK = false\n", "t.conf").lock);
    // Under the lock, the quit word also ends the program typed as the name.
    EXPECT_FALSE(parse_settings(words, "t.conf").words.quits_at_title_screen());
    // LOCK stands below both words here and still changes them, so the words cannot be finished
    // before the whole file has been read.
    EXPECT_TRUE(parse_settings(words + "LOCK = true\n", "t.conf").words.quits_at_title_screen());
}

// The teacher's own yes and no stand beside true and false, for both switches.
TEST(OptionalSettings, TruthValuesAreTakenInHungarianToo) {
    const std::string words = "RESTART_WORD = pim\nQUIT_WORD = hoxa\n";
    // The value as it is written in the file, and the truth value it must be read as.
    struct Case {
        const char* value;
        bool meaning;
    };
    for (const Case& c :
         {Case{"true", true}, Case{"igen", true}, Case{"false", false}, Case{"nem", false}}) {
        // Adds the value to a failure's report; without it the checks in the loop would not show
        // which of the four values failed.
        SCOPED_TRACE(c.value);
        const std::string value = c.value;
        EXPECT_EQ(parse_settings(words + "LOCK = " + value + "\n", "t.conf").lock, c.meaning);
        EXPECT_EQ(parse_settings(words + "FULLSCREEN = " + value + "\n", "t.conf").fullscreen,
                  c.meaning);
    }
    // Written as the words are, not in capitals and not shortened.
    for (const char* value : {"Igen", "NEM", "i", "n", "igen!"}) {
        SCOPED_TRACE(value);
        // The match is on the whole value, so a correct beginning as in "igen!" is not enough, nor
        // is a first letter.
        EXPECT_THROW(parse_settings(words + "LOCK = " + value + "\n", "t.conf"), SettingsError);
    }
}

// Swaps the hash from one word to the other, so that neither word can depend on being the plain
// one.
TEST(HashedWords, StandInForEitherWord) {
    // The hash is followed by "\r\n" and the next line begins with a blank. Either one left in
    // place would spoil the hash or the name of the setting.
    const Settings both =
        parse_settings("RESTART_WORD_HASH = " + KEMIA_HASH + "\r\n QUIT_WORD = hoxa \n", "t.conf");
    // Compares what was stored: the string of the hash as written, and the plain word without its
    // blanks. The checks below then put typed words to them.
    EXPECT_EQ(both.words.restart, WordCheck::hashed(KEMIA_HASH));
    EXPECT_EQ(both.words.quit, WordCheck::plain("hoxa"_t));
    // A hashed word cannot be read back, so it is tested by asking whether a typed word matches.
    // KEMIA_HASH was made from "kémia", so that word must pass and another must not.
    EXPECT_TRUE(both.words.is_restart_word("kémia"_t));
    EXPECT_FALSE(both.words.is_restart_word("pim"_t));
    // Here the quit word comes first and there are no blanks around the equals signs.
    const Settings quit =
        parse_settings("QUIT_WORD_HASH=" + KEMIA_HASH + "\nRESTART_WORD=pim\n", "t.conf");
    EXPECT_TRUE(quit.words.is_quit_word("kémia"_t));
    EXPECT_TRUE(quit.words.is_restart_word("pim"_t));
}

// VOID_WORD is optional, plain or hashed; without it no line voids a pass.
TEST(OptionalSettings, AVoidWordIsTakenPlainOrHashed) {
    const std::string words = "RESTART_WORD = pim\nQUIT_WORD = hoxa\n";
    // A missing void word must match nothing, rather than act as a word that some typed line could
    // equal.
    EXPECT_FALSE(parse_settings(words, "t.conf").words.is_void_word("semmis"_t));
    const Settings plain = parse_settings(words + "VOID_WORD = semmis\n", "t.conf");
    EXPECT_TRUE(plain.words.is_void_word("semmis"_t));
    // The restart word is an operator word too, but it must not void a pass; the three words are
    // kept apart.
    EXPECT_FALSE(plain.words.is_void_word("pim"_t));
    // The void word, once set, also counts among the operator words, so code that asks the general
    // question recognises it.
    EXPECT_TRUE(plain.words.is_operator_word("semmis"_t));
    const Settings hashed =
        parse_settings(words + "VOID_WORD_HASH = " + KEMIA_HASH + "\n", "t.conf");
    EXPECT_TRUE(hashed.words.is_void_word("kémia"_t));
}

// Where RESULTS_FILE leads is for the results path to say (results_path.hpp); the settings
// keep it as written. CLASS is a short printable label.
TEST(OptionalSettings, AResultsFileIsKeptAsWrittenAndAClassAsGiven) {
    TempDir dir;
    const auto words = std::string("RESTART_WORD = pim\nQUIT_WORD = hoxa\n");
    // The file lies in a folder of its own, conf, so a loader that resolved "../out/r.csv" against
    // that folder would give a different path, and the comparison below would fail.
    const auto relative = dir.write(
        "conf/zumplek.conf", words + "RESULTS_FILE = ../out/r.csv\n" + "CLASS = 7.b Kémia\n");
    // Goes through the file on disk, where the other tests of optional settings hand over the
    // content directly.
    const Settings settings = load_settings_file(relative);
    EXPECT_EQ(settings.results_file, std::filesystem::path("../out/r.csv"));
    EXPECT_EQ(settings.class_label, "7.b Kémia");
    // No class gives an empty label, while an empty CLASS line is refused, so the empty label can
    // mean just one thing.
    EXPECT_EQ(parse_settings(words, "t.conf").class_label, "");
    const std::pair<std::string, std::string> bad[] = {
        {"CLASS =\n", "t.conf:3: CLASS is empty; leave the line out to give no class"},
        {"CLASS = 7.a\nCLASS = 7.b\n", "t.conf:4: CLASS is set twice (first on line 3)"},
        {"CLASS = " + std::string(65, 'x') + "\n", "t.conf:3: CLASS is longer than 64 bytes"},
        {"CLASS = 7\x1b[2J\n", "t.conf:3: CLASS holds a control character or is not UTF-8"},
        {"CLASS = 7\xff\n", "t.conf:3: CLASS holds a control character or is not UTF-8"},
    };
    for (const auto& [line, message] : bad) {
        try {
            parse_settings(words + line, "t.conf");
            // Reached when the line was accepted. The failure is recorded and the loop goes on, so
            // one run shows all the lines wrongly taken.
            ADD_FAILURE() << line;
        } catch (const SettingsError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// The result is empty for a word that can be typed and otherwise holds the reason it cannot.
TEST(UndeliverableWords, AreThoseLineInputNeverDeliversAsTyped) {
    EXPECT_EQ(undeliverable_reason("pim"_t), std::nullopt);
    // The longest word allowed; with one more character it is in the refused list below.
    EXPECT_EQ(undeliverable_reason(Text::from_bytes(std::string(255, 'a'))), std::nullopt);
    EXPECT_EQ(undeliverable_reason("a\"b"_t), std::nullopt);    // a quote inside is kept
    EXPECT_EQ(undeliverable_reason("\u00A0"_t), std::nullopt);  // the no-break space stays
    // The empty word as ""_t: clang 14 crashes on a Text{} ahead of the literals in this list.
    for (const Text& word : std::vector<Text>{""_t, " pim"_t, "pim "_t, "\"pim"_t, "p,m"_t,
                                              Text::from_bytes(std::string(256, 'a')), "α"_t, "≡"_t,
                                              "²"_t, Text::from_bytes("p\x1Bm")}) {
        // Blanks at either end, a quote at the start and a comma anywhere are refused. So are α, ≡
        // and ², although code page 437 has places for them: being in the code page is not enough.
        // The no-break space is in it too, and is accepted above.
        EXPECT_NE(undeliverable_reason(word), std::nullopt) << word.to_utf8();
    }
}

// The environment the search sees, and the folders it is pointed at.
class SettingsSearchTest : public ::testing::Test {
protected:
    // The lambda holds the fixture and looks in environment_ at the time of the call, so a later
    // set() shows through a search already made. The result must not be used after the test has
    // ended.
    SettingsSearch search() const {
        SettingsSearch s;
        // Stands in for getenv, so the variables of the machine running the tests have no effect.
        // Like getenv it gives null for an unset variable, which keeps that apart from one set to
        // "". The pointer is good until that entry is changed or removed.
        s.environment = [this](const char* name) -> const char* {
            const auto found = environment_.find(name);
            return found == environment_.end() ? nullptr : found->second.c_str();
        };
        // The installed place is worked out from this folder: from prefix/bin the search gets to
        // prefix/share/zumplek.
        s.program_dir = root_.path() / "prefix" / "bin";
        return s;
    }
    // Builds the path and touches nothing on disk, so it also serves for files that must not
    // exist.
    std::filesystem::path in_root(const char* relative) const { return root_.path() / relative; }
    // A list of folders joined by colons can be passed too: as a path it keeps its text unchanged.
    void set(const char* name, const std::filesystem::path& value) {
        environment_[name] = value.string();
    }
    // The counterpart of settings_error for a search. "(no error)" means that some file was found
    // and taken, which is how a test notices that the search went on when it should have stopped.
    std::string find_error(const SettingsSearch& s) const {
        try {
            find_settings(s);
        } catch (const SettingsError& error) {
            return error.what();
        }
        return "(no error)";
    }

    // GoogleTest makes a new fixture for each test, so both the folder and the variables start
    // empty.
    TempDir root_;
    std::map<std::string, std::string> environment_;
};

// Two valid files with different words, so the word that comes back tells which file was read.
const char* const WORDS_A = "RESTART_WORD = a1\nQUIT_WORD = a2\n";
const char* const WORDS_B = "RESTART_WORD = b1\nQUIT_WORD = b2\n";

TEST_F(SettingsSearchTest, PlacesGoInTheDesktopsOrder) {
    set("HOME", in_root("home"));
    set("XDG_CONFIG_DIRS",
        std::string(in_root("one").string()) + ":relative:" + in_root("two").string());
    using P = std::vector<std::filesystem::path>;
    // With XDG_CONFIG_HOME unset the user's folder is .config under HOME. The entry "relative" is
    // missing from the expected list because an entry that is not an absolute path is skipped. The
    // places beside the program come last.
    EXPECT_EQ(settings_places(search()),
              (P{in_root("home/.config/zumplek/zumplek.conf"), in_root("one/zumplek/zumplek.conf"),
                 in_root("two/zumplek/zumplek.conf"), in_root("prefix/bin/zumplek.conf"),
                 in_root("prefix/share/zumplek/zumplek.conf")}));

    set("XDG_CONFIG_HOME", in_root("xdg"));
    set("XDG_CONFIG_DIRS", "");
    // XDG_CONFIG_HOME now takes the place of HOME, which is still set. An empty XDG_CONFIG_DIRS
    // counts as unset and gives the default, /etc/xdg.
    EXPECT_EQ(
        settings_places(search()),
        (P{in_root("xdg/zumplek/zumplek.conf"), "/etc/xdg/zumplek/zumplek.conf",
           in_root("prefix/bin/zumplek.conf"), in_root("prefix/share/zumplek/zumplek.conf")}));

    // A file given by name replaces the whole list, and its path is kept as given, relative or
    // not.
    SettingsSearch given = search();
    given.config_file = "own.conf";
    EXPECT_EQ(settings_places(given), P{"own.conf"});
}

TEST_F(SettingsSearchTest, TheFirstFileFoundIsTaken) {
    set("XDG_CONFIG_HOME", in_root("xdg"));
    set("XDG_CONFIG_DIRS", in_root("one").string() + ":" + in_root("two").string());
    // Files are added from the last place to the first, with the two contents taking turns. The
    // answer therefore changes at each step if the new file wins, and stays the same if the order
    // is wrong.
    root_.write("prefix/share/zumplek/zumplek.conf", WORDS_A);
    EXPECT_EQ(find_settings(search()).words.restart.word, "a1"_t);  // installed copy
    root_.write("prefix/bin/zumplek.conf", WORDS_B);
    EXPECT_EQ(find_settings(search()).words.restart.word, "b1"_t);  // build-tree copy
    root_.write("two/zumplek/zumplek.conf", WORDS_A);
    EXPECT_EQ(find_settings(search()).words.restart.word, "a1"_t);
    root_.write("one/zumplek/zumplek.conf", WORDS_B);
    EXPECT_EQ(find_settings(search()).words.restart.word, "b1"_t);
    root_.write("xdg/zumplek/zumplek.conf", WORDS_A);
    EXPECT_EQ(find_settings(search()).words.restart.word, "a1"_t);

    SettingsSearch given = search();
    // The file with the highest rank now holds a2 as its quit word, so b2 can come only from the
    // file given by name.
    given.config_file = root_.write("given.conf", WORDS_B);
    EXPECT_EQ(find_settings(given).words.quit.word, "b2"_t);
}

TEST_F(SettingsSearchTest, AMissingConfigFileIsAnErrorNotAFallThrough) {
    // A usable file in an ordinary place: if the search fell through to it, find_error would
    // return "(no error)".
    root_.write("prefix/bin/zumplek.conf", WORDS_A);
    SettingsSearch given = search();
    given.config_file = in_root("absent.conf");
    EXPECT_EQ(find_error(given),
              in_root("absent.conf").string() + ": no such settings file (given with --config)");
}

TEST_F(SettingsSearchTest, ABadFileStopsTheSearch) {
    set("XDG_CONFIG_HOME", in_root("xdg"));
    // The quit word is left out, which makes this file faulty, and the sound one below it in the
    // order must not be used in its stead.
    root_.write("xdg/zumplek/zumplek.conf", "RESTART_WORD = pim\n");
    root_.write("prefix/bin/zumplek.conf", WORDS_A);
    EXPECT_EQ(find_error(search()),
              in_root("xdg/zumplek/zumplek.conf").string() + ": QUIT_WORD is not set");
}

TEST_F(SettingsSearchTest, AnUnreadableFileNamesItself) {
    set("XDG_CONFIG_HOME", in_root("xdg"));
    // A folder under the file's name exists but cannot be read as a file. Unlike withdrawn
    // permissions, this also holds when the tests run as root.
    std::filesystem::create_directories(in_root("xdg/zumplek/zumplek.conf"));
    // The comparison below stops after "cannot be read: ", so the reason that follows is not fixed
    // by this test.
    const std::string message = find_error(search());
    EXPECT_TRUE(
        message.starts_with(in_root("xdg/zumplek/zumplek.conf").string() + ": cannot be read: "))
        << message;
}

// A stick or a share not mounted leaves a link to nothing; a variable may name a file. The
// place is not empty then, and the words of the next place (here the installed copy's) must
// not take over.
TEST_F(SettingsSearchTest, ALinkToNothingOrABaseThatIsNoFolderStopsTheSearch) {
    namespace fs = std::filesystem;
    // The last place holds a good file, so a search that went past the broken one would end
    // without an error.
    root_.write("prefix/share/zumplek/zumplek.conf", WORDS_A);
    const fs::path stick = in_root("stick/zumplek");  // never made
    const std::string link_to_nothing =
        " is a symbolic link to " + stick.string() + ", which does not exist";
    // The place is the settings file that was looked for, and the cause names the folder or link
    // above it that is at fault; the message has to give both. The set-up is a function because
    // all the cases are built before the first one runs, and several use the same paths.
    struct Case {
        const char* what;
        std::map<std::string, fs::path> environment;
        std::function<void()> make;
        fs::path place;
        std::string cause;
    };
    // The link sits at a different depth from case to case, and the message must name the link
    // itself. In the XDG_CONFIG_DIRS case the folder xdg is not made at all: a place that is
    // merely absent is passed over, and the broken link after it stops the search.
    const std::vector<Case> cases = {
        {"the own folder under XDG_CONFIG_HOME",
         {{"XDG_CONFIG_HOME", in_root("xdg")}},
         [&] {
             fs::create_directories(in_root("xdg"));
             fs::create_symlink(stick, in_root("xdg/zumplek"));
         },
         in_root("xdg/zumplek/zumplek.conf"),
         in_root("xdg/zumplek").string() + link_to_nothing},
        {"~/.config",
         {{"HOME", in_root("home")}},
         [&] {
             fs::create_directories(in_root("home"));
             fs::create_symlink(stick, in_root("home/.config"));
         },
         in_root("home/.config/zumplek/zumplek.conf"),
         in_root("home/.config").string() + link_to_nothing},
        {"XDG_CONFIG_HOME itself",
         {{"XDG_CONFIG_HOME", in_root("xdg")}},
         [&] { fs::create_symlink(stick, in_root("xdg")); },
         in_root("xdg/zumplek/zumplek.conf"),
         in_root("xdg").string() + link_to_nothing},
        {"a folder of XDG_CONFIG_DIRS",
         {{"XDG_CONFIG_HOME", in_root("xdg")}, {"XDG_CONFIG_DIRS", in_root("etc")}},
         [&] {
             fs::create_directories(in_root("etc"));
             fs::create_symlink(stick, in_root("etc/zumplek"));
         },
         in_root("etc/zumplek/zumplek.conf"),
         in_root("etc/zumplek").string() + link_to_nothing},
        {"XDG_CONFIG_HOME naming a file",
         {{"XDG_CONFIG_HOME", in_root("xdg")}},
         [&] { root_.write("xdg", WORDS_B); },
         in_root("xdg/zumplek/zumplek.conf"),
         in_root("xdg").string() + " is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the variables of the case before. Otherwise XDG_CONFIG_HOME from the first case
        // would still be set in the second and hide the HOME that it is about.
        environment_.clear();
        for (const auto& [name, value] : c.environment) set(name.c_str(), value);
        c.make();
        EXPECT_EQ(find_error(search()), c.place.string() + ": cannot be read: " + c.cause);
        // Clears the way for the next case, since create_symlink fails where something already
        // stands. A link is removed without following it, a path that was not made is no error,
        // and the installed copy under prefix stays.
        for (const char* made : {"xdg", "home", "etc"}) fs::remove_all(in_root(made));
    }
    // With the link's target there, but no file in it, the search moves on as from any empty
    // place.
    set("XDG_CONFIG_HOME", in_root("xdg"));
    fs::create_directories(in_root("xdg"));
    fs::create_symlink(stick, in_root("xdg/zumplek"));
    // Makes the target after the link, which from then on leads to a real, empty folder.
    fs::create_directories(stick);
    EXPECT_EQ(find_settings(search()).words.restart.word, "a1"_t);
}

TEST_F(SettingsSearchTest, NoFileAnywhereNamesEveryPlaceLooked) {
    set("XDG_CONFIG_HOME", in_root("xdg"));
    set("XDG_CONFIG_DIRS", in_root("one"));
    // Both variables are set, so the places listed lie under the test's own folder and /etc/xdg of
    // the machine is not among them.
    const std::string message = find_error(search());
    EXPECT_TRUE(message.starts_with("no settings file was found; looked for:\n")) << message;
    // The list is asked for again under the same variables, so it is the one the failed search
    // used. Each place must stand on a line of its own, indented by two blanks; matching the
    // newlines as well keeps part of a longer path from passing.
    for (const auto& place : settings_places(search())) {
        EXPECT_NE(message.find("\n  " + place.string() + "\n"), std::string::npos) << place;
    }
}

}  // namespace
}  // namespace zumplek
