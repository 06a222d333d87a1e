// The quiz's one record: the pupil's last reply at each prompt, the pass's three counters and
// what the results record needs besides. It lives as long as the program.
#pragma once

#include <string>
#include <vector>

#include "quiz/pass_record.hpp"
#include "text/text.hpp"

namespace zumplek {

struct QuizState {
    Text student_name;  // the name typed on the title screen, as the screen shows it
    std::string student_name_as_typed;  // the same name exactly as typed (UTF-8), for the record
    Text start_reply;                   // the last reply at the instruction screen's start prompt
    Text answer;                        // the symbol typed in the current question turn
    Text continue_reply;                // what was typed at a continue prompt; never looked at
    Text operator_word;                 // the last line typed at the results screen's final prompt

    int error_count = 0;      // wrong answers, plus unanswered questions once time is up
    int question_number = 0;  // the turn being asked; one higher after its status lines
    int question_index = 0;   // the row of the question table being asked (1-based)

    // For the results record; reset with the counters when the clock starts.
    std::vector<int> wrong_question_indexes;  // rows of the table answered wrong, in order
    bool time_up_shown = false;               // the time-up screen was shown in this pass
    std::vector<AnswerRecord> answers;        // each turn's answer, in order
};

}  // namespace zumplek
