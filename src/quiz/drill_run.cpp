/*
 * Runs the quiz, which never returns normally, and turns the exception that ends it into the exit
 * code.
 */
#include "quiz/drill_run.hpp"

#include "console/console_errors.hpp"
#include "quiz/quiz_driver.hpp"

namespace zumplek {

int run_drill(Console& console, const OperatorWords& words, PassRecorder& recorder) {
    try {
        run_quiz(console, words, recorder);
    } catch (const ProgramEnded& ended) {
        // This end carries its code; the others get theirs from the console.
        return ended.exit_code;
    } catch (const BreakRequested&) {
        return console.end_after_break();
    } catch (const FatalError& error) {
        return console.end_after_fatal_error(error.what());
    } catch (const QuitRequested&) {
        return console.end_after_quit();
    }
}

}  // namespace zumplek
