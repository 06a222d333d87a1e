// What one pupil's pass leaves for the teacher's record, filled at the first drawing of the
// results screen; how and where it is kept (a file, nothing at all) is the entry's choice.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "text/text.hpp"

namespace zumplek {

enum class TimeUp : bool { no, yes };

// One question the pupil answered, as a learning platform's record of each interaction wants it.
struct AnswerRecord {
    Text symbol;                          // the symbol the question asks for
    std::string typed;                    // the answer exactly as typed, in UTF-8
    bool right = false;                   // judged as the screen judged it
    std::chrono::nanoseconds latency{0};  // from the question's prompt to its Enter, program clock
    friend bool operator==(const AnswerRecord&, const AnswerRecord&) = default;
};

struct PassRecord {
    std::string student_name;         // exactly as typed on the title screen, in UTF-8
    int error_count = 0;              // as the results screen shows it
    Text time_shown;                  // the clock text of the results screen's first drawing
    int mark = 0;                     // 5 (best) to 1
    int answered_count = 0;           // questions answered (question_number - 1)
    TimeUp time_up = TimeUp::no;      // whether the time-up screen was shown
    std::vector<Text> wrong_symbols;  // the symbols of the questions answered wrong, table order
    // Every question answered, in the order asked (a learning platform records each).
    std::vector<AnswerRecord> answers;
    friend bool operator==(const PassRecord&, const PassRecord&) = default;
};

// Where a pass stands, for a live view of the class: handed on once the pupil has typed a name
// and as each question is asked.
struct PassProgress {
    std::string student_name;  // exactly as typed on the title screen, in UTF-8
    int question = 0;          // the question being asked; 0 before the first
    int error_count = 0;       // the errors before it
    friend bool operator==(const PassProgress&, const PassProgress&) = default;
};

class PassRecorder {
public:
    virtual ~PassRecorder() = default;
    // Keeps one pass; called once per pass. Returns false when it could not be kept (the
    // recorder has told why where the teacher reads it); the drill goes on either way.
    virtual bool record(const PassRecord& pass) = 0;
    // Tries again, in their order, the passes that could not be kept yet, where the recorder
    // holds them back to try again; returns how many are still unsaved.
    virtual std::size_t retry_unsaved() { return 0; }
    // How many passes are held back unsaved.
    virtual std::size_t unsaved_count() const { return 0; }
    // Marks the pass last kept void: the teacher's word said it went wrong. Nothing kept is
    // rewritten; the mark is kept as a pass is (held back, where the recorder holds rows back).
    virtual void void_last() {}
    // Hears where the pass stands. It returns at once and changes nothing the pupil sees: the
    // drill's timing never waits for it.
    virtual void progress(const PassProgress&) {}
};

// The recorder when no results are kept: it keeps nothing and never fails.
class NoPassRecorder final : public PassRecorder {
public:
    bool record(const PassRecord&) override { return true; }
};

}  // namespace zumplek
