// The browser edition's contract between the drill's core and the page around it, both ways:
// what the core asks of the page (each a call of `zumplekPage` in web/page_contract.js, made in
// page_contract.cpp), and the functions the page calls in the core (through `zumplekCore` in
// the same script). The link exports the latter by the names it reads from the
// ZUMPLEK_PAGE_CALL lines below, so a function and its export cannot part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A function the page calls in the core: C linkage, exported by the link.
#define ZUMPLEK_PAGE_CALL extern "C"

// Gives the text that the page's input took without a keydown (UTF-8) to the platform that
// page_attach() named.
ZUMPLEK_PAGE_CALL void zumplek_web_text(void* platform, const char* text);

// Gives a key that the page's input took without a keydown naming it (an on-screen keyboard's
// Enter as a line break, its Backspace as a deletion) to the same platform: `key` is the key
// value a keydown would have carried ("Enter", "Backspace"), without modifiers.
ZUMPLEK_PAGE_CALL void zumplek_web_key(void* platform, const char* key);

// 1 when the settings block reads; 0 when it is broken, and its mistake is then shown
// (page_show_error) as in place of the drill. The results view asks before it asks for a word.
// A plain word beside a hashed one suspends the core while the page checks that they differ:
// the page calls it async.
ZUMPLEK_PAGE_CALL int zumplek_check_settings();

// 1 when `typed` (UTF-8, blanks around it not counting) is the quit word of the settings block,
// and then the page's rows are this copy's (page_keep_rows_of); 0 when it is not; -1 when the
// settings block is broken, whose mistake the page then shows (page_show_error) as in place of
// the drill. A hashed word suspends the core while the page checks it: the page calls it async.
ZUMPLEK_PAGE_CALL int zumplek_check_quit_word(const char* typed);

// The passes of `rows` (the kept rows, as page_store_row() appended them) as the native reader
// reads them, checked and unguarded: a JSON array of {"date_time", "name", "errors", "time",
// "mark", "class"}, rows that are not passes left out. The page frees it; null without memory.
ZUMPLEK_PAGE_CALL char* zumplek_read_results(const char* rows);

// The report page's content (HTML, for an element of class "report") of `rows`, the kept rows,
// as `zumplek --report FILE --html OUT.html` writes it of a results file that holds them:
// voided passes left out and counted, rows that are not passes left out. The page frees it;
// null without memory.
ZUMPLEK_PAGE_CALL char* zumplek_report_page(const char* rows);

namespace zumplek {

// --- The page beside the drill

// The text of the page's settings block, as the teacher wrote it.
std::string page_settings();

// Shows `message` on the page in place of the drill (a mistake in the settings block).
void page_show_error(std::string_view message);

// Asks the page to go full screen at its first key or click (the browser allows it only then).
void page_full_screen_at_first_key();

// Shows that the drill has ended and how to start it again.
void page_show_ended();

// Ties the rows this page keeps and shows to `owner` (bytes that name its quit word), so that
// a copy of the page with another quit word neither shows nor clears them.
void page_keep_rows_of(std::string_view owner);

// Below 0 when the name `a` (UTF-8) comes before `b` in the browser's Hungarian order, 0
// when they are alike, above 0 after: the report's list of pupils has no locale in the page.
int page_compare_names(std::string_view a, std::string_view b);

// Appends one results row (CSV, ending in CRLF) to the browser's storage for this page. The
// core is suspended until the browser has written it durably (or failed to); returns false when
// the browser would not keep it (storage full or switched off).
bool page_store_row(std::string_view row);

// Tells the page where the pass stands: the pupil's name (UTF-8), the question being asked (0
// before the first) and the errors so far. The page sends it on later, when the drill waits, to
// the class server that served it (and nowhere without one): it returns at once.
void page_pass_progress(std::string_view name, int question, int errors);

// Whether `bytes` (the line as the final prompt delivers it) is the word behind `hash`, a
// string in libsodium's standard form, by the Argon2id verifier bundled into the page; the
// drill waits for the answer as it waits for a key. False when the page cannot read the string.
bool page_word_matches_hash(std::string_view bytes, std::string_view hash);

// --- The learning platform that launched the page (a SCORM 1.2 package's player), through
// web/page_scorm.js. Without one every call does nothing and the learner's name is empty.

// Looks for the platform's API and opens the session with it.
void page_platform_start();
// The learner's name as the platform knows it (UTF-8), or empty.
std::string page_learner_name();
// One pass for the platform, in three steps: its mark, then each answered question in the
// order asked (the symbol and the answer as typed, UTF-8; the time to answer in milliseconds),
// then its end, after which the page sends it once the drill next waits.
void page_platform_pass_begins(int mark);
void page_platform_answer(std::string_view symbol, std::string_view typed, bool right,
                          double latency_ms);
void page_platform_pass_ends();
// Closes the session, unless leaving the page already has.
void page_platform_finish();

// --- The drill's platform in the page

// Suspends the core until the page wakes it (a key came) or `ms` milliseconds have passed (no
// timer at all when `ms` is negative).
void page_wait(double ms);
// Ends the wait now.
void page_wake();
// The page's clock (performance.now), in milliseconds.
double page_now();
// Goes full screen, or leaves it (F11).
void page_full_screen();
// Whether AltGr was held at the last key (keydown's record leaves it out).
bool page_alt_graph();
// The platform that text from the page's input goes to (zumplek_web_text); null: none.
void page_attach(void* platform);
// Whether leaving the page asks first (LOCK), from now until the drill ends.
void page_lock(bool locked);
// Puts `w` x `h` RGBA pixels at (x, y) of the canvas and redraws that part of the view.
void page_draw(int x, int y, int w, int h, const std::uint8_t* rgba);

// A run of tones begins at page time `ms`; its samples are counted from there.
void page_audio_run(double ms);
// `count` samples of the current run, from sample `first` of it on.
void page_audio_samples(double first, const float* samples, int count);
// Silence from page time `ms`.
void page_audio_stop(double ms);

}  // namespace zumplek
