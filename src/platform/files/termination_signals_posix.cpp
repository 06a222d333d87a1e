#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "platform/files/termination_signals.hpp"

namespace zumplek {

namespace {

sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void set_termination_mask(int how) {
    const sigset_t set = termination_set();
    if (const int error = pthread_sigmask(how, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
}

// The keys of the terminal (Ctrl+C, Ctrl+\), which the classroom lock ignores.
bool from_terminal_keys(int signal_number) {
    return signal_number == SIGINT || signal_number == SIGQUIT;
}

// The signals that stop the program from its terminal (Ctrl+Z; reading or writing it in the
// background), in the order of TerminationSignals::Saved::stop_actions.
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Reads every signal waiting on `signal_fd` (non-blocking); true when one of them ends the
// program.
bool drain(int signal_fd, Interrupt interrupt) {
    bool any = false;
    signalfd_siginfo info{};
    while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        any = any || interrupt == Interrupt::ends ||
              !from_terminal_keys(static_cast<int>(info.ssi_signo));
    }
    return any;
}

// Under the lock the terminal's stop signals are ignored, so that nobody at the terminal can
// freeze the drill; `saved` receives the actions they had.
void ignore_stop_signals(struct sigaction (&saved)[3]) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        if (sigaction(STOP_SIGNALS[i], &ignore, &saved[i]) != 0) {
            const int error = errno;
            for (std::size_t j = 0; j < i; ++j) sigaction(STOP_SIGNALS[j], &saved[j], nullptr);
            throw std::system_error(error, std::generic_category(), "sigaction");
        }
    }
}

// Makes an eventfd readable. A write of 1 cannot block or fail short of a counter overflow.
void signal_ready(int event_fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(event_fd, &one, sizeof one);
}

}  // namespace

struct TerminationSignals::Saved {
    struct sigaction stop_actions[3]{};  // SIGTSTP, SIGTTIN, SIGTTOU before the lock
};

TerminationSignals::TerminationSignals(std::function<void()> notify, Interrupt interrupt)
    : notify_(std::move(notify)),
      stops_ignored_(interrupt == Interrupt::ignored),
      saved_(std::make_unique<Saved>()) {
    if (stops_ignored_) ignore_stop_signals(saved_->stop_actions);
    try {
        start_watcher(interrupt);
    } catch (...) {
        restore_stop_signals();
        throw;
    }
}

void TerminationSignals::restore_stop_signals() noexcept {
    if (!stops_ignored_) return;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        sigaction(STOP_SIGNALS[i], &saved_->stop_actions[i], nullptr);
}

void TerminationSignals::start_watcher(Interrupt interrupt) {
    set_termination_mask(SIG_BLOCK);
    const sigset_t set = termination_set();
    const int signal_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signal_fd < 0) {
        const int error = errno;
        set_termination_mask(SIG_UNBLOCK);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
    wake_fd_ = eventfd(0, EFD_CLOEXEC);
    requested_fd_ = eventfd(0, EFD_CLOEXEC);
    if (wake_fd_ < 0 || requested_fd_ < 0) {
        const int error = errno;
        if (wake_fd_ >= 0) close(wake_fd_);
        if (requested_fd_ >= 0) close(requested_fd_);
        close(signal_fd);
        set_termination_mask(SIG_UNBLOCK);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    try {
        watcher_ = std::thread([this, signal_fd, interrupt] {
            pollfd fds[2] = {{signal_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            for (;;) {
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                if ((fds[0].revents & POLLIN) != 0 && drain(signal_fd, interrupt)) {
                    requested_.store(true);
                    signal_ready(requested_fd_);
                    if (notify_) {
                        try {
                            notify_();
                        } catch (...) {
                            // The request stands; waking the backend is only a courtesy.
                        }
                    }
                }
                if ((fds[1].revents & POLLIN) != 0) break;
            }
            // A signal that came while stopping is taken as a request too, instead of being
            // delivered with its default action once the mask is restored.
            if (drain(signal_fd, interrupt)) requested_.store(true);
            close(signal_fd);
        });
    } catch (...) {
        close(signal_fd);
        close(wake_fd_);
        close(requested_fd_);
        set_termination_mask(SIG_UNBLOCK);
        throw;
    }
}

TerminationSignals::~TerminationSignals() {
    signal_ready(wake_fd_);
    watcher_.join();
    close(wake_fd_);
    close(requested_fd_);
    const sigset_t set = termination_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    restore_stop_signals();
}

}  // namespace zumplek
