#include <algorithm>
#include <string>
#include <string_view>

#include "app/server/postgres_store.hpp"

namespace zumplek {
namespace {

// "postgresql://user:secret@host/db?password=secret" as "postgresql://user:***@host/db?
// password=***"; an address without a password as it is.
std::string without_password(std::string address) {
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return address;
    const std::size_t user = scheme_end + 3;
    const std::size_t end = address.find_first_of("/@", user);  // the user part ends at '@'
    const std::size_t colon = address.find(':', user);
    if (end != std::string::npos && address[end] == '@' && colon != std::string::npos &&
        colon < end) {
        address = address.substr(0, colon + 1) + "***" + address.substr(end);
    }
    // The same as a parameter of the query.
    const std::size_t query = address.find('?');
    for (std::size_t at = query; at != std::string::npos; at = address.find('&', at + 1)) {
        constexpr std::string_view KEY = "password=";
        if (address.compare(at + 1, KEY.size(), KEY) != 0) continue;
        const std::size_t value = at + 1 + KEY.size();
        const std::size_t value_end = std::min(address.find('&', value), address.size());
        address.replace(value, value_end - value, "***");
    }
    return address;
}

}  // namespace

std::string shown_postgres_address(const std::string& address) {
    return without_password(address);
}

bool is_postgres_address(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

}  // namespace zumplek
