// Where the pupils stand, as the class server reads their pages' notes and holds them: the
// strict reading of a note, the rate each client may send at, and the bounds of the board.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "app/server/progress_board.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view LESSON = "K7QM2X";
const std::string PASS = "a1b2c3d4e5f6a7b8c9d0";

std::string note_json(std::string_view rest) {
    return std::string(R"({"join":"K7QM2X","pass":"a1b2c3d4e5f6a7b8c9d0",)") + std::string(rest) +
           "}";
}

TEST(ProgressNote, ReadsAWholeNote) {
    const auto read =
        read_progress_note(note_json(R"("name":"Győző","question":7,"errors":3)"), LESSON);
    ASSERT_TRUE(std::holds_alternative<ProgressNote>(read));
    const auto& note = std::get<ProgressNote>(read);
    EXPECT_EQ(note.pass, PASS);
    EXPECT_EQ(note.name, "Győző");
    EXPECT_EQ(note.question, 7);
    EXPECT_EQ(note.errors, 3);
}

TEST(ProgressNote, RefusesEveryNoteThatIsNotExactlyOne) {
    struct Case {
        const char* why;
        std::string body;
        NoteRefusal refusal;
    };
    const std::string long_name(MAX_PROGRESS_NAME_BYTES + 1, 'a');
    const Case cases[] = {
        {"not JSON", "{\"join\":", NoteRefusal::malformed},
        {"an array", "[1,2]", NoteRefusal::malformed},
        {"a field missing",
         R"({"join":"K7QM2X","pass":"a1b2c3d4e5f6a7b8c9d0","name":"A","question":1})",
         NoteRefusal::malformed},
        {"a field more", note_json(R"("name":"A","question":1,"errors":0,"row":"x")"),
         NoteRefusal::malformed},
        {"another lesson",
         R"({"join":"ZZZZZZ","pass":"a1b2c3d4e5f6a7b8c9d0","name":"A","question":1,"errors":0})",
         NoteRefusal::join},
        {"no join code as text",
         R"({"join":5,"pass":"a1b2c3d4e5f6a7b8c9d0","name":"A","question":1,"errors":0})",
         NoteRefusal::join},
        {"a short pass id", R"({"join":"K7QM2X","pass":"abc","name":"A","question":1,"errors":0})",
         NoteRefusal::malformed},
        {"a pass id with markup",
         R"({"join":"K7QM2X","pass":"<b>a1b2c3d4e5f6a7b8</b>","name":"A","question":1,"errors":0})",
         NoteRefusal::malformed},
        {"a name not text", note_json(R"("name":7,"question":1,"errors":0)"),
         NoteRefusal::malformed},
        {"a control character", note_json(R"("name":"A\u0007B","question":1,"errors":0)"),
         NoteRefusal::malformed},
        {"a C1 control character",
         note_json("\"name\":\"A\xC2\x85"
                   "B\",\"question\":1,\"errors\":0"),
         NoteRefusal::malformed},
        {"invalid UTF-8", note_json("\"name\":\"A\xC3(\",\"question\":1,\"errors\":0"),
         NoteRefusal::malformed},
        {"a name too long", note_json("\"name\":\"" + long_name + "\",\"question\":1,\"errors\":0"),
         NoteRefusal::malformed},
        {"a question past the last", note_json(R"("name":"A","question":31,"errors":0)"),
         NoteRefusal::malformed},
        {"a question below 0", note_json(R"("name":"A","question":-1,"errors":0)"),
         NoteRefusal::malformed},
        {"a question not whole", note_json(R"("name":"A","question":2.5,"errors":0)"),
         NoteRefusal::malformed},
        {"a question as text", note_json(R"("name":"A","question":"2","errors":0)"),
         NoteRefusal::malformed},
        {"more errors than questions before", note_json(R"("name":"A","question":3,"errors":3)"),
         NoteRefusal::malformed},
        {"errors before the first question", note_json(R"("name":"A","question":0,"errors":1)"),
         NoteRefusal::malformed},
        {"errors below 0", note_json(R"("name":"A","question":3,"errors":-1)"),
         NoteRefusal::malformed},
        {"too large",
         note_json("\"name\":\"A\",\"question\":1,\"errors\":0,\"x\":\"" +
                   std::string(MAX_PROGRESS_BYTES, 'x') + "\""),
         NoteRefusal::malformed},
    };
    for (const Case& c : cases) {
        const auto read = read_progress_note(c.body, LESSON);
        ASSERT_TRUE(std::holds_alternative<NoteRefusal>(read)) << c.why;
        EXPECT_EQ(std::get<NoteRefusal>(read), c.refusal) << c.why;
    }
}

TEST(ProgressNote, TakesTheEdgesOfEveryBound) {
    const std::string longest(MAX_PROGRESS_NAME_BYTES, 'a');
    for (const std::string& rest :
         {std::string(R"("name":"","question":0,"errors":0)"),
          std::string(R"("name":"A","question":30,"errors":29)"),
          "\"name\":\"" + longest + "\",\"question\":1,\"errors\":0",
          std::string(R"("name":"<script>alert(1)</script>","question":1,"errors":0)")}) {
        EXPECT_TRUE(
            std::holds_alternative<ProgressNote>(read_progress_note(note_json(rest), LESSON)))
            << rest;
    }
}

ProgressNote note(const std::string& pass, int question, int errors = 0,
                  const std::string& name = "Anna") {
    return ProgressNote{pass, name, question, errors};
}

std::string pass_id(int n) {
    std::string id = "pass-" + std::to_string(n);
    return id + std::string(16 - id.size() % 16, 'x');
}

TEST(ProgressBoard, EachClientSendsAtItsOwnRate) {
    ProgressBoard board(ProgressLimits{.notes_per_second = 2, .burst = 4});
    const Clock::time_point t0{};
    int admitted = 0;
    for (int i = 0; i < 10; ++i) admitted += board.admit("192.0.2.1", t0) ? 1 : 0;
    EXPECT_EQ(admitted, 4);  // the burst, then nothing
    // Another client is not held back by the first one's flood.
    EXPECT_TRUE(board.admit("192.0.2.2", t0));
    // Half a second gives one more note at two a second, and no second one.
    EXPECT_TRUE(board.admit("192.0.2.1", t0 + 500ms));
    EXPECT_FALSE(board.admit("192.0.2.1", t0 + 500ms));
    // A long pause fills the burst again, never beyond it.
    admitted = 0;
    for (int i = 0; i < 10; ++i) admitted += board.admit("192.0.2.1", t0 + 1h) ? 1 : 0;
    EXPECT_EQ(admitted, 4);
}

TEST(ProgressBoard, FollowsOnlySoManyClientsAndForgetsTheIdleOnesFirst) {
    ProgressBoard board(ProgressLimits{.notes_per_second = 1, .burst = 2, .clients = 2});
    const Clock::time_point t0{};
    EXPECT_TRUE(board.admit("a", t0));
    EXPECT_TRUE(board.admit("b", t0));
    // Both are still refilling: a third client waits rather than wiping their rates.
    EXPECT_FALSE(board.admit("c", t0));
    // Once the first is full again it is forgotten, and the newcomer is followed.
    EXPECT_TRUE(board.admit("c", t0 + 1s));
    // Forgetting a client never gives it more than a burst.
    int admitted = 0;
    for (int i = 0; i < 5; ++i) admitted += board.admit("c", t0 + 1s) ? 1 : 0;
    EXPECT_EQ(admitted, 1);
}

TEST(ProgressBoard, KeepsTheLatestOfEachPassInTheOrderTheyJoined) {
    ProgressBoard board;
    const Clock::time_point t0{};
    EXPECT_EQ(board.take("a", note(pass_id(1), 0), t0), ProgressBoard::Taken::kept);
    EXPECT_EQ(board.take("b", note(pass_id(2), 0, 0, "Béla"), t0 + 1s), ProgressBoard::Taken::kept);
    const auto before = board.version();
    EXPECT_EQ(board.take("a", note(pass_id(1), 4, 2), t0 + 2s), ProgressBoard::Taken::kept);
    EXPECT_GT(board.version(), before);
    // A late note does not undo a newer one, and changes nothing.
    const auto kept = board.version();
    EXPECT_EQ(board.take("a", note(pass_id(1), 3, 2), t0 + 3s), ProgressBoard::Taken::stale);
    EXPECT_EQ(board.take("a", note(pass_id(1), 4, 1), t0 + 3s), ProgressBoard::Taken::stale);
    EXPECT_EQ(board.version(), kept);
    // Another client cannot move someone else's pass.
    EXPECT_EQ(board.take("b", note(pass_id(1), 9, 0), t0 + 3s), ProgressBoard::Taken::foreign);

    const auto passes = board.passes();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].pass, pass_id(1));
    EXPECT_EQ(passes[0].question, 4);
    EXPECT_EQ(passes[0].errors, 2);
    EXPECT_EQ(passes[0].last_heard, t0 + 2s);
    EXPECT_EQ(passes[1].name, "Béla");
}

TEST(ProgressBoard, AFinishedPassLeavesAndANewLessonStartsEmpty) {
    ProgressBoard board;
    const Clock::time_point t0{};
    board.take("a", note(pass_id(1), 5), t0);
    board.take("a", note(pass_id(2), 1), t0);
    board.finish(pass_id(1));
    ASSERT_EQ(board.passes().size(), 1u);
    EXPECT_EQ(board.passes()[0].pass, pass_id(2));
    // A note that comes after its result does not bring the pass back.
    EXPECT_EQ(board.take("a", note(pass_id(1), 6), t0 + 1s), ProgressBoard::Taken::stale);
    EXPECT_EQ(board.size(), 1u);
    const auto before = board.version();
    board.clear();
    EXPECT_EQ(board.size(), 0u);
    EXPECT_GT(board.version(), before);
}

TEST(ProgressBoard, AFloodOfPassesFromOneClientPushesOffOnlyItsOwn) {
    ProgressBoard board(ProgressLimits{.passes_per_client = 3, .passes = 100});
    const Clock::time_point t0{};
    board.take("pupil", note(pass_id(0), 2, 1, "Anna"), t0);
    for (int i = 1; i <= 50; ++i) {
        board.take("flood", note(pass_id(i), 1), t0 + std::chrono::seconds(i));
    }
    const auto passes = board.passes();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0].name, "Anna");
    // The flooder keeps only its three newest.
    EXPECT_EQ(passes[1].pass, pass_id(48));
    EXPECT_EQ(passes[3].pass, pass_id(50));
}

TEST(ProgressBoard, AFullBoardPushesOffThePassHeardFromLongestAgo) {
    ProgressBoard board(ProgressLimits{.passes_per_client = 10, .passes = 3});
    const Clock::time_point t0{};
    board.take("a", note(pass_id(1), 1), t0);
    board.take("b", note(pass_id(2), 1), t0 + 1s);
    board.take("c", note(pass_id(3), 1), t0 + 2s);
    board.take("a", note(pass_id(1), 2), t0 + 3s);  // heard from again: now the newest
    board.take("d", note(pass_id(4), 1), t0 + 4s);
    std::vector<std::string> left;
    for (const PassOnBoard& p : board.passes()) left.push_back(p.pass);
    EXPECT_EQ(left, (std::vector<std::string>{pass_id(1), pass_id(3), pass_id(4)}));
}

// A client's share counts only the passes it still has on the board: one pushed off by the
// board's size, or finished, no longer takes a place of its share.
TEST(ProgressBoard, ASharesCountFollowsThePassesThatLeave) {
    ProgressBoard board(ProgressLimits{.passes_per_client = 2, .passes = 3});
    const Clock::time_point t0{};
    board.take("a", note(pass_id(1), 1), t0);
    board.take("a", note(pass_id(2), 1), t0 + 1s);
    board.finish(pass_id(1));
    board.take("b", note(pass_id(3), 1), t0 + 2s);
    // "a" holds one pass now: a second one is taken beside it, not in its place.
    board.take("a", note(pass_id(4), 1), t0 + 3s);
    std::vector<std::string> left;
    for (const PassOnBoard& p : board.passes()) left.push_back(p.pass);
    EXPECT_EQ(left, (std::vector<std::string>{pass_id(2), pass_id(3), pass_id(4)}));
}

}  // namespace
}  // namespace zumplek
