// The address's QR code as the dashboard draws it: an SVG of whole modules, its quiet zone
// around it, and the three finder patterns where a reader looks for them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "app/server/class_server.hpp"

namespace zumplek {
namespace {

struct Modules {
    int side = 0;  // the viewBox's, the quiet zone included
    std::set<std::pair<int, int>> dark;
};

// The whole number that `text` holds at `at`, read on past its digits; -1 when none is there.
int number_at(const std::string& text, std::size_t& at) {
    int value = -1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (text[at++] - '0');
    }
    return value;
}

Modules read_svg(const std::string& svg) {
    Modules out;
    const std::string box = "viewBox=\"0 0 ";
    if (std::size_t at = svg.find(box); at != std::string::npos) {
        at += box.size();
        const int width = number_at(svg, at);
        ++at;  // the space between
        const int height = number_at(svg, at);
        EXPECT_EQ(width, height);
        out.side = width;
    }
    // Each dark module is drawn as "M<x> <y>h1v1h-1z".
    for (std::size_t at = svg.find('M'); at != std::string::npos; at = svg.find('M', at)) {
        ++at;
        const int x = number_at(svg, at);
        if (x < 0 || at >= svg.size() || svg[at] != ' ') continue;
        ++at;
        const int y = number_at(svg, at);
        if (y >= 0 && svg.compare(at, 8, "h1v1h-1z") == 0) out.dark.emplace(x, y);
    }
    return out;
}

// Whether the 7 x 7 finder pattern stands with its corner at (x, y): a dark ring, a light
// ring inside it, a dark 3 x 3 centre.
bool finder_at(const Modules& m, int x, int y) {
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            const int ring = std::min(std::min(dx, dy), std::min(6 - dx, 6 - dy));
            const bool dark = ring != 1;
            if (m.dark.contains({x + dx, y + dy}) != dark) return false;
        }
    }
    return true;
}

TEST(QrCode, DrawsTheModulesWithTheFindersInsideAQuietZone) {
    for (const std::string address :
         {"http://192.0.2.5:8437/", "http://[2001:db8::1]:8437/", "http://203.0.113.200:1/"}) {
        const Modules m = read_svg(svg_qr_code(address));
        constexpr int QUIET = 4;
        const int width = m.side - 2 * QUIET;
        ASSERT_GE(width, 21) << address;            // version 1 at the least
        EXPECT_EQ((width - 17) % 4, 0) << address;  // 17 + 4 a version
        for (const auto& [x, y] : m.dark) {
            EXPECT_TRUE(x >= QUIET && y >= QUIET && x < QUIET + width && y < QUIET + width)
                << address << ": a module in the quiet zone at " << x << "," << y;
        }
        EXPECT_TRUE(finder_at(m, QUIET, QUIET)) << address;
        EXPECT_TRUE(finder_at(m, QUIET + width - 7, QUIET)) << address;
        EXPECT_TRUE(finder_at(m, QUIET, QUIET + width - 7)) << address;
        EXPECT_FALSE(finder_at(m, QUIET + width - 7, QUIET + width - 7)) << address;
    }
}

TEST(QrCode, ALongerAddressTakesALargerCode) {
    const auto side = [](const std::string& text) { return read_svg(svg_qr_code(text)).side; };
    EXPECT_LT(side("http://198.51.100.1:8437/"),
              side("http://" + std::string(120, 'a') + ":8437/"));
}

}  // namespace
}  // namespace zumplek
