// A pass as the learning platform that launched the page gets it (when one did), and the name
// that the pass's row in the browser's storage keeps.
#pragma once

#include <string>

#include "quiz/pass_record.hpp"

namespace zumplek {

// Hands the pass's mark and every answered question to the platform; nothing without one.
void hand_to_learning_platform(const PassRecord& pass);

// The name for the pass's row: the platform's name for the signed-in learner when it gives
// one, else the name as typed. The screen always shows the typed one.
std::string name_for_row(const PassRecord& pass);
// The same for a name as typed, before the pass has a row.
std::string name_for_row(const std::string& typed);

}  // namespace zumplek
