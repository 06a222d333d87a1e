/*
 * Answers the class server's requests to the system through Linux calls, and turns SIGINT or
 * SIGTERM into one call of a stop function without a signal handler. The ServerStop constructor
 * blocks both signals, watch() starts a thread that waits for them, and finish() wakes and joins
 * that thread. The flags asked_ and ended tell a real request from a wake-up by finish().
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <net/if.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "app/server/server_system.hpp"

namespace zumplek {

void fill_random(std::span<unsigned char> bytes) {
    for (std::size_t got = 0; got < bytes.size();) {
        // getrandom() may give fewer bytes than asked for, so each round asks for the rest,
        // starting at `got`; an interrupted call adds nothing and is repeated.
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
}

std::vector<std::string> interface_addresses(std::vector<std::string>& loopback) {
    std::vector<std::string> hosts;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return hosts;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) == 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
        ((a->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : hosts).emplace_back(text);
    }
    ::freeifaddrs(list);
    return hosts;
}

void set_listening_options(std::intptr_t socket) {
    const int yes = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void keep_few_heaps() {
    ::mallopt(M_ARENA_MAX, 2);
}

void allow_many_connections() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

std::FILE* open_for_reading(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

std::optional<std::string> firewall_notice(const std::string&) {
    return std::nullopt;
}

// SIGINT and SIGTERM are taken by the watcher alone; every other thread (the server's
// workers too, started after this) has them blocked.
struct ServerStop::Waiting {
    sigset_t signals;
    std::atomic<bool> ended{false};
};

ServerStop::ServerStop() : waiting_(std::make_unique<Waiting>()) {
    sigemptyset(&waiting_->signals);
    sigaddset(&waiting_->signals, SIGINT);
    sigaddset(&waiting_->signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &waiting_->signals, nullptr);
}

ServerStop::~ServerStop() {
    finish();
}

void ServerStop::watch(std::function<void()> stop) {
    watcher_ = std::thread([this, stop = std::move(stop)] {
        int signal = 0;
        sigwait(&waiting_->signals, &signal);
        if (waiting_->ended) return;  // woken by finish()
        asked_ = true;
        stop();
    });
}

void ServerStop::finish() {
    if (finished_) return;
    finished_ = true;
    // Set before the signal is sent, so that the watcher finds it when sigwait() returns and
    // leaves without calling stop(). The join means that stop() itself must not call finish(): the
    // thread would wait for itself.
    waiting_->ended = true;
    if (watcher_.joinable()) {
        if (!asked_) pthread_kill(watcher_.native_handle(), SIGTERM);
        watcher_.join();
    }
}

}  // namespace zumplek
