#include <windows.h>
// After the system's header:
#include <pthread.h>

#include "platform/files/redirected_input.hpp"
#include "platform/sdl/input_reader.hpp"

namespace zumplek {

InputReader::InputReader(int fd, std::function<void()> ready) : fd_(fd), ready_(std::move(ready)) {
    thread_ = std::thread([this] { run(); });
}

// The reader's blocked read is cancelled, again until the thread has gone (it may be on its
// way into the read when first cancelled).
InputReader::~InputReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_one();
    const HANDLE thread = pthread_gethandle(thread_.native_handle());
    while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT) CancelSynchronousIo(thread);
    thread_.join();
}

void InputReader::run() {
    std::vector<std::uint8_t> chunk(RedirectedInput::CHUNK_SIZE);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_) return;
        }
        const std::size_t count = read_some(fd_, chunk);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            result_.emplace(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
            requested_ = false;
        }
        if (ready_) ready_();
    }
}

}  // namespace zumplek
