/*
 * Looks on disk for the catalogues: /usr/bin with no locale folder in it gives /usr/share/locale,
 * whether that exists or not.
 */
#include "app/program/teacher_language.hpp"

#include <system_error>

namespace zumplek {

namespace fs = std::filesystem;

fs::path locale_dir_for(const fs::path& program_dir) {
    std::error_code error;
    const fs::path build_tree = program_dir / "locale";
    if (fs::is_directory(build_tree, error)) return build_tree;
    return (program_dir / ".." / "share" / "locale").lexically_normal();
}

}  // namespace zumplek
