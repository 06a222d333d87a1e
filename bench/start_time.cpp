// Time from starting the program to its first presented frame, read from the program's trace
// (ZUMPLEK_TRACE), both on the monotonic clock.
//
//   bench_start TRACE_FILE RUNS PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM RUNS times; each time from just before fork to the "first_present" line, then
// ends it with SIGTERM. Prints each time and "summary median MS max MS".
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// The first_present time in the trace, or -1 while there is none.
long long first_present(const std::string& trace) {
    std::ifstream in(trace);
    std::string word;
    long long ns = -1;
    while (in >> word) {
        if (word == "first_present" && in >> ns) return ns;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TRACE_FILE RUNS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const std::string trace = argv[1];
    const int runs = std::atoi(argv[2]);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::remove(trace.c_str());
        const long long start = monotonic_ns();
        const pid_t child = fork();
        if (child == 0) {
            setenv("ZUMPLEK_TRACE", trace.c_str(), 1);
            execvp(argv[3], argv + 3);
            std::perror(argv[3]);
            _exit(127);
        }
        long long presented = -1;
        for (int i = 0; i < 20'000 && presented < 0; ++i) {
            usleep(500);
            presented = first_present(trace);
            int status = 0;
            if (presented < 0 && waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "the program ended before its first frame\n");
                return 1;
            }
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        if (presented < 0) {
            std::fprintf(stderr, "no first frame within 10 s\n");
            return 1;
        }
        times.push_back(static_cast<double>(presented - start) / 1e6);
        std::printf("run %d: %.1f ms\n", run + 1, times.back());
        usleep(200'000);  // let the X server settle between runs
    }
    std::sort(times.begin(), times.end());
    std::printf("summary median %.1f max %.1f\n", times[times.size() / 2], times.back());
    return 0;
}
