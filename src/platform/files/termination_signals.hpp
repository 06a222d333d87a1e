// SIGINT, SIGQUIT, SIGTERM and SIGHUP end the program at once, through its closing steps: a
// watcher thread turns them into a quit request that the backend's wait_event returns. On
// Windows the console's events do the same: Ctrl+C and Ctrl+Break as SIGINT, closing the
// console window, logging off and shutting down as SIGHUP and SIGTERM.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace zumplek {

// Whether the terminal's keys end or stop the program: SIGINT and SIGQUIT (Ctrl+C, Ctrl+\)
// end it, SIGTSTP (Ctrl+Z), SIGTTIN and SIGTTOU stop it as usual. The classroom lock ignores
// all five, while SIGTERM and SIGHUP (a shutdown, a logout) always end the program.
enum class Interrupt : bool { ends, ignored };

class TerminationSignals {
public:
    // Blocks the four signals in the calling thread, which every thread started later
    // inherits, so construct this before any other thread exists (before SDL_Init). `notify`
    // runs on the watcher thread when a signal comes (the SDL backend wakes its event wait).
    explicit TerminationSignals(std::function<void()> notify = {},
                                Interrupt interrupt = Interrupt::ends);
    ~TerminationSignals();  // stops the watcher, restores the signal mask and stop actions
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool requested() const { return requested_.load(); }
    // A descriptor that turns readable once a signal came and stays so, for a backend that
    // waits in poll() (the headless one waiting on redirected input); -1 on Windows.
    int requested_fd() const { return requested_fd_; }

    struct Saved;                 // the system's part
    void request_from_console();  // Windows: a console event asks the program to end

private:
    void start_watcher(Interrupt interrupt);
    void restore_stop_signals() noexcept;

    std::function<void()> notify_;
    bool stops_ignored_;
    std::unique_ptr<Saved> saved_;  // on Linux SIGTSTP's, SIGTTIN's and SIGTTOU's actions
    std::atomic<bool> requested_{false};
    int wake_fd_ = -1;       // tells the watcher to stop
    int requested_fd_ = -1;  // written once a signal came
    std::thread watcher_;
};

}  // namespace zumplek
