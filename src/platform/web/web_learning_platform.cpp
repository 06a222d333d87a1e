/*
 * Carries a learner's pass from the core to the page's script and brings the learner's name back.
 * Each function forwards to a small script function on `zumplekPage.learningPlatform`; text goes
 * out as a pointer with a byte count and comes back as a block on the C heap. No state is kept
 * here, so nothing checks the order of calls: the caller must begin the pass, give its answers and
 * then end it.
 */
#include "platform/web/web_learning_platform.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace zumplek {

namespace {

// The learner's name as a UTF-8 string that the caller frees.
EM_JS(char*, learner_name_utf8, (), {
    const text = zumplekPage.learningPlatform.learnerName();
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, pass_begins, (int mark), { zumplekPage.learningPlatform.passBegins(mark); });
EM_JS(void, answer_utf8,
      (const char* symbol, int symbol_length, const char* typed, int typed_length, bool right,
       double latency_ms),
      {
          zumplekPage.learningPlatform.answer(UTF8ToString(symbol, symbol_length),
                                              UTF8ToString(typed, typed_length), !!right,
                                              latency_ms);
      });
EM_JS(void, pass_ends, (), { zumplekPage.learningPlatform.passEnds(); });

}  // namespace

std::string platform_learner_name() {
    // `_malloc` in the script and `std::free` here work on the same heap; a null block gives an
    // empty name.
    const std::unique_ptr<char, decltype(&std::free)> text(learner_name_utf8(), &std::free);
    return text ? std::string(text.get()) : std::string();
}

void platform_pass_begins(int mark) {
    pass_begins(mark);
}

void platform_answer(std::string_view symbol, std::string_view typed, bool right,
                     double latency_ms) {
    answer_utf8(symbol.data(), static_cast<int>(symbol.size()), typed.data(),
                static_cast<int>(typed.size()), right, latency_ms);
}

void platform_pass_ends() {
    pass_ends();
}

}  // namespace zumplek
