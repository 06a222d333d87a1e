/*
 * Reports a pass to the page's platform calls in a fixed order, the mark, then the answers as
 * recorded, then the end, and picks the name that a row carries.
 */
#include "app/web/learning_platform_pass.hpp"

#include <chrono>

#include "app/results/row_format.hpp"
#include "platform/web/page_contract.hpp"

namespace zumplek {

void hand_to_learning_platform(const PassRecord& pass) {
    page_platform_pass_begins(pass.mark);
    for (const AnswerRecord& answer : pass.answers) {
        // Converts to milliseconds as a double, so a fraction of a millisecond is kept.
        const std::chrono::duration<double, std::milli> latency = answer.latency;
        page_platform_answer(answer.symbol.to_utf8(), answer.typed, answer.right, latency.count());
    }
    page_platform_pass_ends();
}

std::string name_for_row(const PassRecord& pass) {
    return name_for_row(recorded_name(pass));
}

std::string name_for_row(const std::string& typed) {
    std::string learner = page_learner_name();
    return learner.empty() ? typed : learner;
}

}  // namespace zumplek
