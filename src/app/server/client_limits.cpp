/*
 * Limits each client address in two ways: a count of open connections, and token buckets that
 * refill with time, one per request kind plus one shared by all kinds. The map holds the state and
 * a list keeps the addresses from longest quiet to latest seen, so both must change together. The
 * public methods take the mutex; the two helpers rely on their caller holding it.
 */
#include "app/server/client_limits.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zumplek {

double ClientLimits::tokens(Bucket& bucket, RequestKind kind, Clock::time_point now) {
    const Rate rate = CLIENT_RATES[static_cast<std::size_t>(kind)];
    // A negative count marks a bucket not used yet, which starts full.
    if (bucket.tokens < 0) {
        bucket.tokens = rate.burst;
        bucket.filled = now;
    } else if (now > bucket.filled) {
        // With a burst of 5 and 0.5 tokens a second, 2 tokens become 4 after 4 seconds and stop at
        // 5. An earlier `now` changes nothing.
        const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
        bucket.tokens = std::min(rate.burst, bucket.tokens + seconds * rate.per_second);
        bucket.filled = now;
    }
    return bucket.tokens;
}

ClientLimits::Client& ClientLimits::client(const std::string& address) {
    auto found = clients_.find(address);
    if (found != clients_.end()) {
        // Splicing moves the node without invalidating the stored iterator.
        order_.splice(order_.end(), order_, found->second.in_order);
        return found->second;
    }
    if (clients_.size() >= MOST_CLIENTS) {
        // The longest quiet address that holds no connection makes room; a flood of new
        // addresses forgets only addresses that are doing nothing. Those holding connections
        // are few (each holds at most CONNECTIONS_PER_CLIENT, and the server's sockets are
        // bounded), so the walk past them is short.
        for (auto at = order_.begin(); at != order_.end(); ++at) {
            const auto quiet = clients_.find(*at);
            // If every address holds a connection, none is dropped and the map grows past
            // MOST_CLIENTS.
            if (quiet->second.connections != 0) continue;
            clients_.erase(quiet);
            order_.erase(at);
            break;
        }
    }
    order_.push_back(address);
    found = clients_.emplace(address, Client{}).first;
    found->second.in_order = std::prev(order_.end());
    return found->second;
}

bool ClientLimits::open_connection(const std::string& address, Clock::time_point) {
    std::lock_guard lock(mutex_);
    Client& c = client(address);
    // A refused connection is not counted, so it must not be passed to close_connection.
    if (c.connections >= CONNECTIONS_PER_CLIENT) return false;
    ++c.connections;
    return true;
}

void ClientLimits::close_connection(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = clients_.find(address);
    if (found != clients_.end() && found->second.connections > 0) --found->second.connections;
}

bool ClientLimits::take(const std::string& address, RequestKind kind, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Client& c = client(address);
    Bucket& own = c.buckets[static_cast<std::size_t>(kind)];
    Bucket& any = c.buckets[static_cast<std::size_t>(RequestKind::any)];
    // Both buckets are checked before either is charged, so a refusal costs nothing.
    if (tokens(any, RequestKind::any, now) < 1 || tokens(own, kind, now) < 1) return false;
    any.tokens -= 1;
    if (&own != &any) own.tokens -= 1;
    return true;
}

int ClientLimits::seconds_until_free(const std::string& address, RequestKind kind,
                                     Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Client& c = client(address);
    double wait = 0;
    for (const RequestKind k : {RequestKind::any, kind}) {
        const double missing = 1 - tokens(c.buckets[static_cast<std::size_t>(k)], k, now);
        if (missing > 0) {
            wait = std::max(wait, missing / CLIENT_RATES[static_cast<std::size_t>(k)].per_second);
        }
    }
    // Rounds up: 0.5 tokens missing at 0.2 a second is 2.5, so 3.
    return std::max(1, static_cast<int>(std::ceil(wait)));
}

std::size_t ClientLimits::clients() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

}  // namespace zumplek
