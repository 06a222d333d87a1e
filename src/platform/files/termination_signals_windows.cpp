#include <windows.h>

#include <atomic>

#include "platform/files/termination_signals.hpp"

namespace zumplek {

// The console's events come to a handler on a thread the system starts for each. The process
// ends when the handler of a closing event returns (or a few seconds after the event), so that
// handler waits for the program's closing steps, which end with this object.
struct TerminationSignals::Saved {
    TerminationSignals* owner = nullptr;
    bool interrupt_ends = true;
    HANDLE reader = nullptr;  // the thread that made this, whose blocked read a request cancels
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

namespace {

constexpr DWORD CLOSING_WAIT_MS = 4000;  // Windows ends the process after about five seconds

std::atomic<TerminationSignals::Saved*> current = nullptr;

}  // namespace

BOOL WINAPI termination_console_event(DWORD event);

TerminationSignals::TerminationSignals(std::function<void()> notify, Interrupt interrupt)
    : notify_(std::move(notify)),
      stops_ignored_(interrupt == Interrupt::ignored),
      saved_(std::make_unique<Saved>()) {
    saved_->owner = this;
    saved_->interrupt_ends = interrupt == Interrupt::ends;
    saved_->reader = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
    current = saved_.get();
    SetConsoleCtrlHandler(termination_console_event, TRUE);
}

TerminationSignals::~TerminationSignals() {
    SetEvent(saved_->ended);
    SetConsoleCtrlHandler(termination_console_event, FALSE);
    current = nullptr;
    // Left to the process's end: a handler the system started may still hold it.
    static_cast<void>(saved_.release());
}

void TerminationSignals::start_watcher(Interrupt) {}
void TerminationSignals::restore_stop_signals() noexcept {}

BOOL WINAPI termination_console_event(DWORD event) {
    TerminationSignals::Saved* saved = current.load();
    if (saved == nullptr) return FALSE;
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    // Under the classroom lock the keys do nothing; a closing console still ends the program.
    if (!closing && !saved->interrupt_ends) return TRUE;
    saved->owner->request_from_console();
    if (closing) WaitForSingleObject(saved->ended, CLOSING_WAIT_MS);
    return TRUE;
}

void TerminationSignals::request_from_console() {
    requested_.store(true);
    // A read of redirected input waiting in the program's thread gives up (the headless
    // backend's wait is that read).
    if (saved_->reader != nullptr) CancelSynchronousIo(saved_->reader);
    if (notify_) {
        try {
            notify_();
        } catch (...) {
            // The request stands; waking the backend is only a courtesy.
        }
    }
}

}  // namespace zumplek
