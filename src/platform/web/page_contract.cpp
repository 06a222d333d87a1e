// The core's calls into the page, each one line of JavaScript on `zumplekPage`
// (web/page_contract.js).
#include "platform/web/page_contract.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// The settings block as a UTF-8 string that the caller frees.
EM_JS(char*, js_settings, (), {
    const text = zumplekPage.settings();
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
});
// A string_view need not end in a zero byte, so the length goes along; `UTF8ToString` stops after
// that many bytes, or earlier at a zero byte.
EM_JS(void, js_show_error, (const char* text, int length),
      { zumplekPage.showError(UTF8ToString(text, length)); });
EM_JS(void, js_show_ended, (), { zumplekPage.showEnded(); });
EM_JS(void, js_full_screen_at_first_key, (), { zumplekPage.fullScreenAtFirstKey(); });
// The owner is bytes, not text: `slice` copies them undecoded, zeros included, so the page can
// keep them after the call.
EM_JS(void, js_keep_rows_of, (const char* bytes, int length),
      { zumplekPage.keepRowsOf(HEAPU8.slice(bytes, bytes + length)); });
// The row is copied before the write suspends the core.
EM_ASYNC_JS(bool, js_store_row, (const char* text, int length),
            { return await zumplekPage.storeRow(UTF8ToString(text, length)); });
// The result crosses as a 32-bit integer: a fraction such as 0.5 would arrive as 0, which means
// alike.
EM_JS(int, js_compare_names, (const char* a, int a_length, const char* b, int b_length),
      { return zumplekPage.compareNames(UTF8ToString(a, a_length), UTF8ToString(b, b_length)); });
EM_JS(void, js_pass_progress, (const char* name, int length, int question, int errors),
      { zumplekPage.passProgress(UTF8ToString(name, length), question, errors); });
// The bytes are copied before the check suspends the core, as its memory may move.
EM_ASYNC_JS(bool, js_word_matches_hash, (const char* bytes, int length, const char* hash, int size),
            {
                const line = HEAPU8.slice(bytes, bytes + length);
                return await zumplekPage.wordMatchesHash(line, UTF8ToString(hash, size));
            });

EM_JS(void, js_platform_start, (), { zumplekPage.learningPlatform.start(); });
// The learner's name as a UTF-8 string that the caller frees.
EM_JS(char*, js_learner_name, (), {
    const text = zumplekPage.learningPlatform.learnerName();
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, js_platform_pass_begins, (int mark),
      { zumplekPage.learningPlatform.passBegins(mark); });
// `!!` turns the 0 or 1 that WebAssembly passes for a bool into a JavaScript boolean; the latency
// is a double and keeps its fractions of a millisecond.
EM_JS(void, js_platform_answer,
      (const char* symbol, int symbol_length, const char* typed, int typed_length, bool right,
       double latency_ms),
      {
          zumplekPage.learningPlatform.answer(UTF8ToString(symbol, symbol_length),
                                              UTF8ToString(typed, typed_length), !!right,
                                              latency_ms);
      });
EM_JS(void, js_platform_pass_ends, (), { zumplekPage.learningPlatform.passEnds(); });
EM_JS(void, js_platform_finish, (), { zumplekPage.learningPlatform.finish(); });

// The core is suspended until the page's promise settles. The browser's event loop runs meanwhile,
// so a key handler can get in and call js_wake().
EM_ASYNC_JS(void, js_wait, (double ms), { await zumplekPage.wait(ms); });
EM_JS(void, js_wake, (), { zumplekPage.wake(); });
EM_JS(double, js_now, (), { return performance.now(); });
EM_JS(void, js_full_screen, (), { zumplekPage.fullScreen(); });
EM_JS(bool, js_alt_graph, (), { return zumplekPage.altGraph(); });
EM_JS(void, js_attach, (void* platform), { zumplekPage.attach(platform); });
EM_JS(void, js_lock, (bool locked), { zumplekPage.lock(locked); });
// `subarray` is a view of the core's memory, not a copy, so the page has to use the pixels during
// the call. Rows lie without gaps at four bytes a pixel: 2 x 3 pixels take 24 bytes.
EM_JS(void, js_draw, (int x, int y, int w, int h, const std::uint8_t* rgba),
      { zumplekPage.draw(x, y, w, h, HEAPU8.subarray(rgba, rgba + w * h * 4)); });

EM_JS(void, js_audio_run, (double ms), { zumplekPage.audio.run(ms); });
// `HEAPF32` is indexed in floats, hence the address shifted by 2: address 4096 with count 3 gives
// elements 1024 to 1026. This too is a view, to be read or copied before the call returns.
EM_JS(void, js_audio_samples, (double first, const float* samples, int count), {
    zumplekPage.audio.samples(first, HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
});
EM_JS(void, js_audio_stop, (double ms), { zumplekPage.audio.stop(ms); });

// Counts bytes, not characters: "ő" gives 2. The script functions take the length as an int, so
// the size is narrowed here.
int length_of(std::string_view text) {
    return static_cast<int>(text.size());
}

}  // namespace

namespace zumplek {

std::string page_settings() {
    // The script allocated the block with `_malloc`, so `std::free` has to release it. A null
    // block, when memory ran out, gives an empty string, just as empty settings do.
    const std::unique_ptr<char, decltype(&std::free)> text(js_settings(), &std::free);
    return text ? std::string(text.get()) : std::string();
}

void page_show_error(std::string_view message) {
    js_show_error(message.data(), length_of(message));
}

void page_full_screen_at_first_key() {
    js_full_screen_at_first_key();
}

void page_show_ended() {
    js_show_ended();
}

void page_keep_rows_of(std::string_view owner) {
    js_keep_rows_of(owner.data(), length_of(owner));
}

bool page_store_row(std::string_view row) {
    return js_store_row(row.data(), length_of(row));
}

int page_compare_names(std::string_view a, std::string_view b) {
    return js_compare_names(a.data(), length_of(a), b.data(), length_of(b));
}

void page_pass_progress(std::string_view name, int question, int errors) {
    js_pass_progress(name.data(), length_of(name), question, errors);
}

bool page_word_matches_hash(std::string_view bytes, std::string_view hash) {
    return js_word_matches_hash(bytes.data(), length_of(bytes), hash.data(), length_of(hash));
}

void page_platform_start() {
    js_platform_start();
}

// Copies and frees the script's block as page_settings() does; no memory for the block also gives
// an empty name.
std::string page_learner_name() {
    const std::unique_ptr<char, decltype(&std::free)> text(js_learner_name(), &std::free);
    return text ? std::string(text.get()) : std::string();
}

void page_platform_pass_begins(int mark) {
    js_platform_pass_begins(mark);
}

void page_platform_answer(std::string_view symbol, std::string_view typed, bool right,
                          double latency_ms) {
    js_platform_answer(symbol.data(), length_of(symbol), typed.data(), length_of(typed), right,
                       latency_ms);
}

void page_platform_pass_ends() {
    js_platform_pass_ends();
}

void page_platform_finish() {
    js_platform_finish();
}

void page_wait(double ms) {
    js_wait(ms);
}

void page_wake() {
    js_wake();
}

double page_now() {
    return js_now();
}

void page_full_screen() {
    js_full_screen();
}

bool page_alt_graph() {
    return js_alt_graph();
}

// The pointer must stay valid while it is attached, since the page hands it back to
// zumplek_web_text() and zumplek_web_key().
void page_attach(void* platform) {
    js_attach(platform);
}

void page_lock(bool locked) {
    js_lock(locked);
}

void page_draw(int x, int y, int w, int h, const std::uint8_t* rgba) {
    js_draw(x, y, w, h, rgba);
}

void page_audio_run(double ms) {
    js_audio_run(ms);
}

// Needs page_audio_run() first, which sets the zero that `first` counts from: after 480 samples
// sent from 0, the next call starts at 480.
void page_audio_samples(double first, const float* samples, int count) {
    js_audio_samples(first, samples, count);
}

void page_audio_stop(double ms) {
    js_audio_stop(ms);
}

}  // namespace zumplek
