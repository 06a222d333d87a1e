// What the class server asks of the system: randomness for its codes and keys, the machine's
// addresses for the pupils, room for many connections, its certificate's files, and the
// teacher's stop (Ctrl+C; on Windows also closing the
// console window, logging off or shutting down).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zumplek {

// Fills `bytes` from the system's source of secure randomness.
void fill_random(std::span<unsigned char> bytes);

// The IPv4 addresses of the machine's interfaces that are up: the others first, then the
// loopback ones in `loopback`.
std::vector<std::string> interface_addresses(std::vector<std::string>& loopback);

// The listening socket's options: a server started again at once takes its port back, and a
// second server can never share it (Linux: SO_REUSEADDR only, SO_REUSEPORT would let it;
// Windows: SO_EXCLUSIVEADDRUSE, as its SO_REUSEADDR would let another take the port).
void set_listening_options(std::intptr_t socket);

// Few heaps for all the server's threads. Linux's C library gives threads up to eight heaps a
// core (of the machine, not of the cores the server may use), and each keeps what its threads
// freed: a lesson of 1,000 pupils held 130 MB that way, 32 MB with two. Windows' C runtime has
// one heap for the process already.
void keep_few_heaps();

// Every connection takes one of the process's descriptors: Linux raises their soft limit to
// the hard one; Windows has no such limit on its sockets.
void allow_many_connections();

// The file at `path` opened for reading in binary, or null with errno telling why (the path
// through the wide API on Windows).
std::FILE* open_for_reading(const std::filesystem::path& path);

// What the teacher is told before the first start of a server listening on `host` beyond this
// machine: on Windows, that the system will ask to let the program through its firewall, and
// why the pupils need it; nothing on Linux, whose firewall asks nobody.
std::optional<std::string> firewall_notice(const std::string& host);

class ServerStop {
public:
    // Takes the stop requests from here on; construct it before the server's threads start
    // (on Linux the signals are blocked in them by inheritance).
    ServerStop();
    // finish() if not yet called; on Windows a console being closed may close from here on (the
    // server and its store, made after this, are gone by now).
    ~ServerStop();
    ServerStop(const ServerStop&) = delete;
    ServerStop& operator=(const ServerStop&) = delete;

    // Runs `stop` on a thread of its own once the teacher asks the server to stop.
    void watch(std::function<void()> stop);
    // The server has stopped listening: the watcher goes (call it before the server goes).
    void finish();
    bool asked() const { return asked_.load(); }

    struct Waiting;  // the system's part

private:
    std::atomic<bool> asked_{false};
    std::unique_ptr<Waiting> waiting_;
    std::thread watcher_;
    bool finished_ = false;
};

}  // namespace zumplek
