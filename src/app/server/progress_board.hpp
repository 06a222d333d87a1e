// Where each pupil's pass stands, as their pages tell the class server (joined with a name,
// the question being asked, the errors so far): held in memory for the lesson's dashboard and
// never stored. A note is read strictly; each client (an address) may send only so many a
// second and hold only so many passes, and the board holds only so many in all, so a flood
// from one machine neither grows the server nor pushes the other pupils off the board.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zumplek {

// The largest progress note taken; a real one is about 150 bytes.
inline constexpr std::size_t MAX_PROGRESS_BYTES = 1024;
// The longest name a note may carry, in bytes (a name is one screen line).
inline constexpr std::size_t MAX_PROGRESS_NAME_BYTES = 256;

struct ProgressNote {
    std::string pass;  // the pass id its result will be sent under
    std::string name;  // as the pupil typed it: valid UTF-8, no control characters
    int question = 0;  // 0 (the name typed) to the last question
    int errors = 0;    // the errors before that question
};

// Why a note is refused; each is answered with its own status.
enum class NoteRefusal {
    malformed,  // not a note (400)
    join,       // another lesson's code, or none (403)
};

// The note in `body`, a JSON object of exactly "join", "pass", "name", "question" and
// "errors", or why it is refused. `lesson` is the join code of the lesson under way.
std::variant<ProgressNote, NoteRefusal> read_progress_note(std::string_view body,
                                                           std::string_view lesson);

struct ProgressLimits {
    std::size_t passes_per_client = 64;  // a lab machine runs one pass after another
    std::size_t passes = 4096;           // on the whole board
    double notes_per_second = 10;        // per client, on average
    double burst = 40;                   // per client, at once
    std::size_t clients = 4096;          // clients whose rate is followed at once
};

// One pass on the board.
struct PassOnBoard {
    std::string pass;
    std::string name;
    int question = 0;
    int errors = 0;
    std::chrono::steady_clock::time_point last_heard;  // when its latest note came
};

using Clock = std::chrono::steady_clock;

class ProgressBoard {
public:
    explicit ProgressBoard(ProgressLimits limits = {}) : limits_(limits) {}

    // Whether `client` may send a note now, which uses up one of its notes. Every request for
    // the board asks first, a malformed one too.
    bool admit(const std::string& client, Clock::time_point now);

    enum class Taken {
        kept,     // on the board
        stale,    // older than what the board has of the pass: left as it was
        foreign,  // the pass is another client's
    };
    // Puts the note on the board; a new pass beyond the client's share pushes off that client's
    // pass heard from longest ago, beyond the board's size the board's one.
    Taken take(const std::string& client, const ProgressNote& note, Clock::time_point now);

    // The pass is over (its result is stored): it leaves the board, and a late note of it is
    // stale.
    void finish(const std::string& pass);
    // A new lesson: the board is empty again.
    void clear();

    // The passes, in the order they joined.
    std::vector<PassOnBoard> passes() const;
    // Goes up at every change, so a dashboard can tell whether it has seen the latest.
    std::uint64_t version() const { return version_; }
    std::size_t size() const { return passes_.size(); }

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point filled;
    };
    struct Held {
        PassOnBoard shown;
        std::string client;
        std::uint64_t joined = 0;  // the order of joining
    };
    // Pushes off the pass heard from longest ago: of `client`, or of all when null.
    void push_off(const std::string* client);

    ProgressLimits limits_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::unordered_map<std::string, Held> passes_;         // by pass id
    std::unordered_map<std::string, std::size_t> shares_;  // passes per client
    // The passes finished lately (as many as the board holds), oldest first.
    std::deque<std::string> finished_order_;
    std::unordered_set<std::string> finished_;
    std::uint64_t joined_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace zumplek
