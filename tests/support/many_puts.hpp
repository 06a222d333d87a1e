// Many pupils putting their results into one store at once, for each kind of store.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/server/received_row.hpp"
#include "app/server/results_store.hpp"

namespace zumplek::testing {

// Forty threads put at once: twenty passes of their own (names with the characters a store
// must keep as they are: a quote, a backslash, a comma, braces), ten sending the same pass with
// the same row (one is stored, the others are told it already is) and ten sending another row
// under one pass id each time (one is stored, the others conflict). Every answer and every
// stored row is checked.
inline void expect_many_puts_stored_once(Store& store) {
    const auto row = [](const std::string& name) {
        // The name's cell as the program writes it: quoted, its quotes doubled.
        std::string cell = "\"";
        for (const char c : name) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
        cell += '"';
        const auto checked =
            checked_row("2026-12-23T09:42:00," + cell + ",0,00:03:00,5,30,no,,7.b\r\n");
        EXPECT_TRUE(std::holds_alternative<ReceivedRow>(checked)) << name;
        return std::holds_alternative<ReceivedRow>(checked) ? std::get<ReceivedRow>(checked)
                                                            : ReceivedRow{};
    };
    struct Sent {
        std::string pass;
        ReceivedRow row;
        WaitingPut put;
    };
    std::vector<Sent> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back({"own-pass-" + std::to_string(1000 + i),
                        row("Kis \"Pé\\ter\", {" + std::to_string(i) + "}"),
                        {}});
    }
    for (int i = 0; i < 10; ++i) sent.push_back({"same-pass-0000000", row("Same, one"), {}});
    for (int i = 0; i < 10; ++i) {
        sent.push_back({"other-pass-000000", row("Other, " + std::to_string(i)), {}});
    }
    std::vector<std::thread> threads;
    std::atomic<int> errors = 0;
    for (Sent& s : sent) {
        s.put = WaitingPut{s.pass, "K7QM2X", &s.row};
        threads.emplace_back([&] {
            try {
                store.put(s.put);
            } catch (const StoreError&) {
                ++errors;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(errors, 0);

    const std::vector<StoredResult> stored = store.results("K7QM2X");
    ASSERT_EQ(stored.size(), 22u);
    std::map<std::string, StoredResult> by_pass;
    for (const StoredResult& r : stored) by_pass[r.pass_id] = r;
    ASSERT_EQ(by_pass.size(), 22u);
    std::map<std::string, std::map<PutAnswer, int>> answers;
    for (const Sent& s : sent) {
        ++answers[s.pass][s.put.answer];
        if (s.put.answer == PutAnswer::stored) {
            // The sequence told is the stored row's, and the row is the one that was stored,
            // byte for byte.
            EXPECT_EQ(s.put.sequence, by_pass[s.pass].sequence) << s.pass;
            EXPECT_EQ(s.row.csv, by_pass[s.pass].csv) << s.pass;
            EXPECT_EQ(s.row.name, by_pass[s.pass].name) << s.pass;
        }
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answers["own-pass-" + std::to_string(1000 + i)][PutAnswer::stored], 1);
    }
    EXPECT_EQ(answers["same-pass-0000000"][PutAnswer::stored], 1);
    EXPECT_EQ(answers["same-pass-0000000"][PutAnswer::already_stored], 9);
    EXPECT_EQ(answers["other-pass-000000"][PutAnswer::stored], 1);
    EXPECT_EQ(answers["other-pass-000000"][PutAnswer::conflicts], 9);
}

}  // namespace zumplek::testing
