// What the browser edition's entry hands the learning platform that launched the page (a SCORM
// 1.2 package's player), through the page's script for it. Without a platform every call does
// nothing and the name is empty.
#pragma once

#include <string>
#include <string_view>

namespace zumplek {

// The learner's name as the platform knows it (UTF-8), or empty.
std::string platform_learner_name();

// One pass for the platform, in three steps: its mark, then each answered question in the
// order asked (the symbol and the answer as typed, UTF-8; the time to answer in
// milliseconds), then its end, after which the page sends it once the drill next waits.
void platform_pass_begins(int mark);
void platform_answer(std::string_view symbol, std::string_view typed, bool right,
                     double latency_ms);
void platform_pass_ends();

}  // namespace zumplek
