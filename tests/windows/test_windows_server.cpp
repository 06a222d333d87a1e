// The class server's Windows parts, run under Windows (or Wine): the machine's addresses from
// the adapters' list, the system's randomness, and the firewall notice of the first start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/server/server_system.hpp"

namespace zumplek {
namespace {

bool is_dotted_quad(const std::string& text) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('.', at), text.size());
        const std::string part = text.substr(at, end - at);
        // The order matters: stoi is reached only with one to three digits, so it can neither
        // throw nor overflow.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

TEST(WindowsServer, TheAdaptersGiveIpv4AddressesWithLoopbackApart) {
    std::vector<std::string> loopback;
    const std::vector<std::string> hosts = interface_addresses(loopback);
    // A machine without a network passes with loopback alone.
    EXPECT_FALSE(hosts.empty() && loopback.empty());
    for (const std::string& host : hosts) {
        EXPECT_TRUE(is_dotted_quad(host)) << host;
        EXPECT_FALSE(host.starts_with("127.")) << host;
    }
    for (const std::string& host : loopback) EXPECT_TRUE(host.starts_with("127.")) << host;
}

TEST(WindowsServer, RandomBytesDifferFromFillToFill) {
    std::array<unsigned char, 32> one{};
    std::array<unsigned char, 32> two{};
    fill_random(one);
    fill_random(two);
    EXPECT_NE(one, two);  // equal by chance once in 2^256
    // Catches a first fill that left its array untouched, which the comparison above would miss.
    EXPECT_NE(one, (std::array<unsigned char, 32>{}));
}

TEST(WindowsServer, TheFirewallIsToldOfOnlyForAServerBeyondThisMachine) {
    for (const char* host : {"0.0.0.0", "192.0.2.7", "::"}) {
        const auto notice = firewall_notice(host);
        // Fatal, because the next line dereferences the notice.
        ASSERT_TRUE(notice.has_value()) << host;
        EXPECT_NE(notice->find("firewall"), std::string::npos) << *notice;
    }
    // The whole 127 block is loopback, not just its first address, and the name localhost counts
    // as well.
    for (const char* host : {"127.0.0.1", "127.0.0.2", "::1", "localhost"}) {
        EXPECT_EQ(firewall_notice(host), std::nullopt) << host;
    }
}

}  // namespace
}  // namespace zumplek
