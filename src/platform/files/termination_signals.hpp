// SIGINT, SIGTERM and SIGHUP end the program at once, through its closing steps: a watcher
// thread turns them into a quit request that the backend's wait_event returns.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace zumplek {

// Whether SIGINT (Ctrl+C in a terminal) ends the program; the classroom lock ignores it, while
// SIGTERM and SIGHUP (a shutdown, a logout) always end it.
enum class Interrupt : bool { ends, ignored };

class TerminationSignals {
public:
    // Blocks the three signals in the calling thread, which every thread started later
    // inherits, so construct this before any other thread exists (before SDL_Init). `notify`
    // runs on the watcher thread when a signal comes (the SDL backend wakes its event wait).
    explicit TerminationSignals(std::function<void()> notify = {},
                                Interrupt interrupt = Interrupt::ends);
    ~TerminationSignals();  // stops the watcher and restores the signal mask
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool requested() const { return requested_.load(); }
    // A descriptor that turns readable once a signal came and stays so, for a backend that
    // waits in poll() (the headless one waiting on redirected input).
    int requested_fd() const { return requested_fd_; }

private:
    std::function<void()> notify_;
    std::atomic<bool> requested_{false};
    int wake_fd_ = -1;       // tells the watcher to stop
    int requested_fd_ = -1;  // written once a signal came
    std::thread watcher_;
};

}  // namespace zumplek
