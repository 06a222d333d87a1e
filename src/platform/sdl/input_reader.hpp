// Redirected standard input read on a thread of its own, for a backend whose wait cannot watch
// a descriptor (SDL's event wait): one read at a time, only when asked for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zumplek {

class InputReader {
public:
    // `ready` runs on the reader thread each time a read has finished (the SDL backend pushes
    // an event that wakes its wait). Start this after the termination signals are blocked.
    InputReader(int fd, std::function<void()> ready);
    ~InputReader();  // stops the thread, also while it waits for input
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Starts one read, unless one is under way or its bytes wait to be taken.
    void request();
    // The bytes of a finished read (empty: the input has ended), or nothing while none has.
    std::optional<std::vector<std::uint8_t>> take();

private:
    void run();

    int fd_;
    std::function<void()> ready_;
    int stop_fd_ = -1;  // readable once the reader must stop
    std::mutex mutex_;
    std::condition_variable asked_;
    bool requested_ = false;  // a read is asked for or under way
    bool stopping_ = false;
    std::optional<std::vector<std::uint8_t>> result_;
    std::thread thread_;
};

}  // namespace zumplek
