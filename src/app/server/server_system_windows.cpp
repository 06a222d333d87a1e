#include <winsock2.h>
// Winsock's header goes before the system's,
#include <windows.h>
// and these after both.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <atomic>
#include <vector>

#include "app/server/server_system.hpp"
#include "text/translation.hpp"

namespace zumplek {

void fill_random(std::span<unsigned char> bytes) {
    while (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    }
}

std::vector<std::string> interface_addresses(std::vector<std::string>& loopback) {
    std::vector<std::string> hosts;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return hosts;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        const bool is_loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(address);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            (is_loopback ? loopback : hosts).emplace_back(text);
        }
    }
    return hosts;
}

void set_listening_options(std::intptr_t socket) {
    const BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

void keep_few_heaps() {}

void allow_many_connections() {}

std::FILE* open_for_reading(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"rb");
}

std::optional<std::string> firewall_notice(const std::string& host) {
    if (host.starts_with("127.") || host == "::1" || host == "localhost") return std::nullopt;
    return tr(
        "Windows will now ask whether to let zumplek through its firewall. Please allow it on "
        "private networks (such as the school's): the pupils' browsers reach the class server "
        "over the network, and without this they cannot connect. Windows asks this only once.");
}

// The console's events come to a handler on a thread the system starts. Ctrl+C and Ctrl+Break
// ask the server to stop; closing the console window, logging off and shutting down do too,
// and the process ends when the handler returns, so it waits (within the few seconds Windows
// allows) until the server has ended and its store is closed.
struct ServerStop::Waiting {
    HANDLE asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE watch_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

namespace {

constexpr DWORD CLOSING_WAIT_MS = 4000;  // Windows ends the process after about five seconds

std::atomic<ServerStop::Waiting*> current = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    ServerStop::Waiting* waiting = current.load();
    if (waiting == nullptr) return FALSE;
    SetEvent(waiting->asked);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(waiting->ended, CLOSING_WAIT_MS);
    }
    return TRUE;
}

}  // namespace

ServerStop::ServerStop() : waiting_(std::make_unique<Waiting>()) {
    current = waiting_.get();
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

ServerStop::~ServerStop() {
    finish();
    SetEvent(waiting_->ended);
    // A handler still waiting returns now; the process may end with it.
    SetConsoleCtrlHandler(on_console_event, FALSE);
    // Left to the process's end: a handler the system started may still hold the events.
    static_cast<void>(waiting_.release());
}

void ServerStop::watch(std::function<void()> stop) {
    watcher_ = std::thread([this, stop = std::move(stop)] {
        const HANDLE events[] = {waiting_->asked, waiting_->watch_ended};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        asked_ = true;
        stop();
    });
}

void ServerStop::finish() {
    if (finished_) return;
    finished_ = true;
    SetEvent(waiting_->watch_ended);
    if (watcher_.joinable()) watcher_.join();
}

}  // namespace zumplek
