/*
 * Finds the first input that an output path would land on, going by file identity when both sides
 * have one and by resolved path otherwise.
 */
#include "app/program/own_inputs.hpp"

#include <filesystem>
#include <system_error>

#include "platform/files/utf8_path.hpp"

namespace zumplek {

namespace {

// The path made absolute, with every link of the part that exists resolved.
std::filesystem::path resolved(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(utf8_path(path), error);
    // A failed lookup falls back to tidying the path's text, so the comparison still runs.
    if (error) return utf8_path(path).lexically_normal();
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

}  // namespace

std::optional<OwnInput> overwritten_input(const std::vector<OwnInput>& inputs,
                                          const std::string& output) {
    const std::optional<FileIdentity> identity = identity_of(output);
    const std::filesystem::path where = resolved(output);
    for (const OwnInput& input : inputs) {
        if (identity && input.identity) {
            if (*identity == *input.identity) return input;
            // Two known identities that differ settle this input, whatever its path.
            continue;
        }
        if (where == resolved(input.path)) return input;
    }
    return std::nullopt;
}

}  // namespace zumplek
