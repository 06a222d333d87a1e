// The address's QR code as the dashboard draws it: an SVG of whole modules, its quiet zone
// around it, and the three finder patterns where a reader looks for them.
#include <gtest/gtest.h>

#include <regex>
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

Modules read_svg(const std::string& svg) {
    Modules out;
    std::smatch box;
    if (std::regex_search(svg, box, std::regex("viewBox=\"0 0 (\\d+) (\\d+)\""))) {
        EXPECT_EQ(box[1], box[2]);
        out.side = std::stoi(box[1]);
    }
    const std::regex module("M(\\d+) (\\d+)h1v1h-1z");
    for (auto at = std::sregex_iterator(svg.begin(), svg.end(), module);
         at != std::sregex_iterator(); ++at) {
        out.dark.emplace(std::stoi((*at)[1]), std::stoi((*at)[2]));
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
         {"http://192.168.1.5:8437/", "http://[fe80::1]:8437/", "http://10.0.0.200:1/"}) {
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
    EXPECT_LT(side("http://10.0.0.1:8437/"), side("http://" + std::string(120, 'a') + ":8437/"));
}

}  // namespace
}  // namespace zumplek
