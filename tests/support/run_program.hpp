// Runs the built program as a child process, with its standard streams on files, for tests of
// the whole program from the command line to the exit code.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "read_file.hpp"

extern char** environ;

namespace zumplek::testing {

inline const std::filesystem::path PROGRAM = std::filesystem::path(ZUMPLEK_BINARY_DIR) / "zumplek";

struct ProgramRun {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  // set or replaced in the child
    std::string stdin_path = "/dev/null";            // /dev/null is not a redirected input
    std::filesystem::path program = PROGRAM;
};

struct ProgramResult {
    int exit_code = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

// A started child, working in `dir`, whose standard output and error go to files there.
class ChildProgram {
public:
    ChildProgram(const ProgramRun& run, const std::filesystem::path& dir)
        : out_(dir / "stdout.txt"), err_(dir / "stderr.txt") {
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (!run.environment.contains(name)) env_strings.push_back(entry);
        }
        for (const auto& [name, value] : run.environment) env_strings.push_back(name + "=" + value);
        std::vector<std::string> args{run.program.string()};
        args.insert(args.end(), run.arguments.begin(), run.arguments.end());

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_strings) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, run.stdin_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The child works in `dir`, so files it writes by relative names land there.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        if (posix_spawn(&pid_, run.program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the end (killing the child after `limit`, which only guards against a hang).
    ProgramResult finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
        ProgramResult result;
        if (pid_ <= 0) return result;
        const auto give_up = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
            if (std::chrono::steady_clock::now() > give_up) ::kill(pid_, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        if (ended > 0 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        result.out = read_file(out_);
        result.err = read_file(err_);
        return result;
    }

private:
    pid_t pid_ = -1;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

inline  // Whether the process blocks SIGTERM yet, which it does once its signal watcher is set up.
    bool
    blocks_termination(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:")) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1u;
        }
    }
    return false;
}

inline ProgramResult run_program(const ProgramRun& run, const std::filesystem::path& dir) {
    return ChildProgram(run, dir).finish();
}

}  // namespace zumplek::testing
