// What a class server printed at its start, read from its standard output as it appears:
// the port it listens on, the lesson's join code and the dashboard's key.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/read_file.hpp"
#include "support/token_after.hpp"

namespace zumplek::testing {

struct ServerStart {
    int port = 0;
    std::string join;
    std::string key;
};

// Waits up to 10 s for all three in `dir`/stdout.txt; a failure names the server's errors.
inline ServerStart await_server_start(const std::filesystem::path& dir) {
    for (int i = 0; i < 1000; ++i) {
        const std::string out = read_file(dir / "stdout.txt");
        const auto port = token_after(out, "http://127.0.0.1:", is_digit);
        const auto join = token_after(out, "join code: ", is_code_character);
        const auto key = token_after(out, "/tanar?kulcs=", is_hex_digit);
        if (port && join && key) return {std::stoi(*port), *join, *key};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the server printed no address, join code and key:\n"
                  << read_file(dir / "stderr.txt");
    return {};
}

}  // namespace zumplek::testing
