/*
 * Returns getenv's own pointer, without copying or converting the text.
 */
#include <cstdlib>

#include "platform/files/environment.hpp"

namespace zumplek {

const char* environment_variable(const char* name) {
    return std::getenv(name);
}

}  // namespace zumplek
