// What one client (one address) may cost the class server: how many connections it holds at
// once, and how many requests of each kind it sends, as token buckets that refill at a steady
// rate. A pupil's page and the teacher's dashboard stay far inside them; a flood from one
// machine is refused (429) while every other machine is served. Thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zumplek {

enum class RequestKind {
    any,          // every request counts here too
    result,       // a pass's row
    key_attempt,  // the dashboard's key given (each costs an Argon2id check when it is fixed)
    message,      // the page's other posts (its progress), small and not kept
};
inline constexpr std::size_t REQUEST_KINDS = 4;

// A bucket: `burst` requests at once, then `per_second` on average.
struct Rate {
    double burst;
    double per_second;
};

// The rates of each kind, in the order of RequestKind.
inline constexpr std::array<Rate, REQUEST_KINDS> CLIENT_RATES = {{
    {200, 50},  // any: a page and its reloads, the dashboard's requests
    {60, 5},    // result: a whole outbox sent at once after an outage
    {5, 0.1},   // key_attempt: five at once, then one in ten seconds
    {120, 20},  // message: one for each answer, while a pupil types fast
}};
// Connections one address holds open at once: a browser opens at most six to a server, and a
// teacher trying the page in a few windows beside the dashboard stays inside it; five such
// addresses together still leave the server (guarded_http.hpp's WORKERS) workers.
inline constexpr int CONNECTIONS_PER_CLIENT = 16;
// Addresses remembered at once; the longest quiet ones are forgotten first.
inline constexpr std::size_t MOST_CLIENTS = 4096;

class ClientLimits {
public:
    using Clock = std::chrono::steady_clock;

    // Whether `address` may hold one more connection; a taken one counts until
    // close_connection.
    bool open_connection(const std::string& address, Clock::time_point now);
    void close_connection(const std::string& address);

    // Whether a request of `kind` from `address` is taken at `now`: it spends a token of its
    // kind and one of `any`, or none when either is empty.
    bool take(const std::string& address, RequestKind kind, Clock::time_point now);

    // The whole seconds until `address` has a token of `kind` again (at least 1), for a
    // refusal's Retry-After.
    int seconds_until_free(const std::string& address, RequestKind kind, Clock::time_point now);

    std::size_t clients() const;

private:
    struct Bucket {
        double tokens = -1;  // -1: full, not yet used
        Clock::time_point filled;
    };
    struct Client {
        int connections = 0;
        std::array<Bucket, REQUEST_KINDS> buckets;
        std::list<std::string>::iterator in_order;  // its place in order_
    };

    Client& client(const std::string& address);
    static double tokens(Bucket& bucket, RequestKind kind, Clock::time_point now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Client> clients_;
    // The addresses from the longest quiet to the last heard: the one that makes room for a
    // new address is found at the front, whatever the number of addresses.
    std::list<std::string> order_;
};

}  // namespace zumplek
