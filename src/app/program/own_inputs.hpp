// The files the program reads at start (the settings, the script, the results file), so that
// no file it writes can take the place of one: a capture over the settings would lose the
// teacher's words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/input_file.hpp"

namespace zumplek {

struct OwnInput {
    std::string what;  // "the settings file", as messages name it
    std::string path;
    std::optional<FileIdentity> identity;  // which file it is, when it exists
};

// The input that writing `output` would overwrite, or nothing. Where the output exists it is
// compared by device and inode (links followed, so a link to an input is caught too); where
// either does not exist yet, by the path with its folders' links resolved.
std::optional<OwnInput> overwritten_input(const std::vector<OwnInput>& inputs,
                                          const std::string& output);

}  // namespace zumplek
