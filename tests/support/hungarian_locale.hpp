// The environment of a teacher who reads Hungarian, for tests of the teacher's language:
// Debian's hu_HU locale compiled with localedef into build/test-locales (a private LOCPATH, so
// no root is needed and the machine's own locales stay as they are).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace zumplek::testing {

// The folder to give as LOCPATH, holding hu_HU.UTF-8; compiled on the first call of any test
// program (into a folder of its own, then renamed, so that test programs may race for it).
inline std::filesystem::path hungarian_locale_path() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ZUMPLEK_BINARY_DIR) / "test-locales";
    const fs::path locale = root / "hu_HU.UTF-8";
    if (fs::exists(locale / "LC_MESSAGES")) return root;
    const fs::path partial = root / ("partial-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string command =
        "localedef --quiet -i hu_HU -f UTF-8 '" + partial.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "localedef could not compile hu_HU.UTF-8";
    std::error_code error;
    fs::rename(partial, locale, error);  // fails only where another program was first
    fs::remove_all(partial, error);
    return root;
}

// LANG names the Hungarian locale and nothing overrides it (empty counts as unset).
inline std::map<std::string, std::string> hungarian_environment() {
    return {{"LOCPATH", hungarian_locale_path().string()},
            {"LANG", "hu_HU.UTF-8"},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""},
            {"LANGUAGE", ""}};
}

}  // namespace zumplek::testing
