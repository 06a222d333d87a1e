// Where --serve looks for the browser edition's page.
#include <gtest/gtest.h>

#include "app/server/served_page.hpp"

namespace zumplek {
namespace {

using Places = std::vector<std::filesystem::path>;

TEST(PagePlaces, TheVariableAloneElseBesideTheInstalledOrBuiltProgram) {
    EXPECT_EQ(page_places(std::filesystem::path("/usr/bin"), "/srv/lesson.html"),
              Places{"/srv/lesson.html"});
    // An installed program finds the page its package put in share/zumplek.
    EXPECT_EQ(page_places(std::filesystem::path("/usr/bin"), nullptr),
              (Places{"/usr/bin/zumplek.html", "/usr/bin/../share/zumplek/zumplek.html",
                      "/usr/bin/page/zumplek.html", "/usr/bin/../build-web/zumplek.html"}));
    EXPECT_EQ(page_places(std::filesystem::path("/usr/bin"), ""),
              page_places(std::filesystem::path("/usr/bin"), nullptr));
    EXPECT_EQ(page_places(std::nullopt, nullptr), Places{});
}

}  // namespace
}  // namespace zumplek
