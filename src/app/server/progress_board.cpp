/*
 * Takes pupils' progress notes from raw request text to an ordered list for the dashboard. A
 * request spends a token in admit, its body goes through read_progress_note, and take then places
 * the note; finish and clear remove passes again. passes_ and shares_ describe the same passes, so
 * each step that adds or drops a pass must change both. No lock is taken here, so calls on one
 * board must not overlap.
 */
#include "app/server/progress_board.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/results/row_format.hpp"
#include "app/server/received_row.hpp"

namespace zumplek {
namespace {

// A whole number from 0 to `most`, or -1.
int count_in(const nlohmann::json& value, int most) {
    // A fraction such as 3.0 or a string "3" is refused here. The number is then read as 64 bits,
    // so 4294967297 is found too large instead of being cut down to 1.
    if (!value.is_number_integer()) return -1;
    const auto number = value.get<std::int64_t>();
    return number >= 0 && number <= most ? static_cast<int>(number) : -1;
}

}  // namespace

std::variant<ProgressNote, NoteRefusal> read_progress_note(std::string_view body,
                                                           std::string_view lesson) {
    if (body.size() > MAX_PROGRESS_BYTES) return NoteRefusal::malformed;
    // The parser refuses invalid UTF-8 in a string.
    const nlohmann::json note = nlohmann::json::parse(body, nullptr, false);
    // Bad JSON gives a discarded value instead of an exception, and that is not an object. Five
    // members with all five keys present leave no room for an unknown one.
    if (!note.is_object() || note.size() != 5) return NoteRefusal::malformed;
    // Reading a missing key of a const object with [] is undefined, so presence is settled before
    // the reads below.
    for (const char* key : {"join", "pass", "name", "question", "errors"}) {
        if (!note.contains(key)) return NoteRefusal::malformed;
    }
    const auto& join = note["join"];
    // The type test must come first, since get_ref throws on a value that is not a string.
    if (!join.is_string() || !is_join_code(join.get_ref<const std::string&>()) ||
        join.get_ref<const std::string&>() != lesson) {
        return NoteRefusal::join;
    }
    const auto& pass = note["pass"];
    const auto& name = note["name"];
    if (!pass.is_string() || !is_pass_id(pass.get_ref<const std::string&>()) || !name.is_string()) {
        return NoteRefusal::malformed;
    }
    const std::string& name_text = name.get_ref<const std::string&>();
    if (name_text.size() > MAX_PROGRESS_NAME_BYTES || !is_clean_utf8(name_text)) {
        return NoteRefusal::malformed;
    }
    // With question 5 the errors may be 0 to 4. For question 0, or a refused one (-1), max keeps
    // the upper bound at 0.
    const int question = count_in(note["question"], QUESTIONS_IN_A_PASS);
    // Before question N come at most N - 1 wrong answers.
    const int errors = count_in(note["errors"], std::max(question - 1, 0));
    if (question < 0 || errors < 0) return NoteRefusal::malformed;
    return ProgressNote{pass.get<std::string>(), name_text, question, errors};
}

// A token bucket for each client. With the default limits a client that has used all 40 tokens has
// 2.5 after a quarter of a second: two notes pass and the third is refused at 0.5.
bool ProgressBoard::admit(const std::string& client, Clock::time_point now) {
    auto found = buckets_.find(client);
    if (found == buckets_.end()) {
        if (buckets_.size() >= limits_.clients) {
            // A full bucket is as good as none: those clients are forgotten first.
            std::erase_if(buckets_, [&](const auto& entry) {
                const std::chrono::duration<double> idle = now - entry.second.filled;
                return entry.second.tokens + idle.count() * limits_.notes_per_second >=
                       limits_.burst;
            });
            // Dropping a bucket that is not yet full would hand its client a fresh burst, so the
            // newcomer is refused instead.
            if (buckets_.size() >= limits_.clients) return false;
        }
        found = buckets_.emplace(client, Bucket{limits_.burst, now}).first;
    }
    Bucket& bucket = found->second;
    const std::chrono::duration<double> since = now - bucket.filled;
    bucket.tokens =
        std::min(limits_.burst, bucket.tokens + since.count() * limits_.notes_per_second);
    // Moved on even when the note is refused: the time up to now is already counted in tokens and
    // must not count twice.
    bucket.filled = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

ProgressBoard::Taken ProgressBoard::take(const std::string& client, const ProgressNote& note,
                                         Clock::time_point now) {
    if (finished_.contains(note.pass)) return Taken::stale;
    auto found = passes_.find(note.pass);
    if (found != passes_.end()) {
        Held& held = found->second;
        if (held.client != client) return Taken::foreign;
        PassOnBoard& shown = held.shown;
        // Notes of one pass come one after another, but a late one must not undo a newer one.
        if (note.question < shown.question ||
            (note.question == shown.question && note.errors < shown.errors)) {
            return Taken::stale;
        }
        // An exact repeat gets here too and renews last_heard. The name stays as the first note
        // gave it.
        shown.question = note.question;
        shown.errors = note.errors;
        shown.last_heard = now;
        ++version_;
        return Taken::kept;
    }
    // The client's own share is checked first: on a full board its own pass then makes the room,
    // and the second check pushes off nobody else's.
    if (shares_[client] >= limits_.passes_per_client) push_off(&client);
    if (passes_.size() >= limits_.passes) push_off(nullptr);
    Held held{PassOnBoard{note.pass, note.name, note.question, note.errors, now}, client,
              joined_++};
    passes_.emplace(note.pass, std::move(held));
    ++shares_[client];
    ++version_;
    return Taken::kept;
}

// Looks through the whole board. It leaves version_ alone because take raises it once the new pass
// is in.
void ProgressBoard::push_off(const std::string* client) {
    auto oldest = passes_.end();
    for (auto at = passes_.begin(); at != passes_.end(); ++at) {
        if (client != nullptr && at->second.client != *client) continue;
        if (oldest == passes_.end() ||
            at->second.shown.last_heard < oldest->second.shown.last_heard) {
            oldest = at;
        }
    }
    if (oldest == passes_.end()) return;
    const auto share = shares_.find(oldest->second.client);
    if (share != shares_.end() && --share->second == 0) shares_.erase(share);
    passes_.erase(oldest);
}

void ProgressBoard::finish(const std::string& pass) {
    // A pass finished twice is queued once, so the queue and the set hold the same ids and the
    // oldest can be dropped from both.
    if (finished_.insert(pass).second) {
        finished_order_.push_back(pass);
        if (finished_order_.size() > limits_.passes) {
            finished_.erase(finished_order_.front());
            finished_order_.pop_front();
        }
    }
    const auto found = passes_.find(pass);
    if (found == passes_.end()) return;
    const auto share = shares_.find(found->second.client);
    if (share != shares_.end() && --share->second == 0) shares_.erase(share);
    passes_.erase(found);
    ++version_;
}

// buckets_ stays, so a new lesson gives no client a fresh burst. version_ goes on rising instead
// of starting again, so a dashboard sees the change.
void ProgressBoard::clear() {
    passes_.clear();
    shares_.clear();
    finished_.clear();
    finished_order_.clear();
    ++version_;
}

std::vector<PassOnBoard> ProgressBoard::passes() const {
    // Pointers are sorted so that only the final order copies the strings. Each joined number is
    // given out once, so there are no ties.
    std::vector<const Held*> held;
    held.reserve(passes_.size());
    for (const auto& entry : passes_) held.push_back(&entry.second);
    std::sort(held.begin(), held.end(),
              [](const Held* a, const Held* b) { return a->joined < b->joined; });
    std::vector<PassOnBoard> out;
    out.reserve(held.size());
    for (const Held* h : held) out.push_back(h->shown);
    return out;
}

}  // namespace zumplek
