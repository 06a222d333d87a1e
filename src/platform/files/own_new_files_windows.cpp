/*
 * Does nothing on construction or destruction, leaving new files' permissions untouched.
 */
#include "platform/files/own_new_files.hpp"

namespace zumplek {

OwnNewFiles::OwnNewFiles() = default;
OwnNewFiles::~OwnNewFiles() = default;

}  // namespace zumplek
