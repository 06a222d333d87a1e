// How long the final prompt takes to judge a line when both operator words are hashed: the
// line is neither word, so both hashes are checked, as for any line that only redraws the
// screen. Prints "median_ms M max_ms X lines N".
//
//   bench_word_check [LINES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/settings/settings_words.hpp"
#include "app/settings/word_hash.hpp"

int main(int argc, char** argv) {
    using namespace zumplek;
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const SettingsWords words(WordCheck::hashed(hash_word("Következö tanuló"_t)),
                              WordCheck::hashed(hash_word("vége az órának"_t)));
    std::vector<double> ms;
    bool any_matched = false;
    for (int i = 0; i < lines; ++i) {
        const Text line = Text::from_bytes("nem a szo " + std::to_string(i));
        const auto start = std::chrono::steady_clock::now();
        any_matched = any_matched || words.is_restart_word(line) || words.is_quit_word(line);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
    }
    if (any_matched) {
        std::fprintf(stderr, "bench_word_check: a line that is no word matched\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms %.1f max_ms %.1f lines %d\n", ms[ms.size() / 2], ms.back(), lines);
    return 0;
}
