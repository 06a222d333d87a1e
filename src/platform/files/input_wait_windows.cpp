/*
 * Does no waiting: ignores both descriptors and always answers read.
 */
#include "platform/files/redirected_input.hpp"

namespace zumplek {

InputWait wait_for_input(int, int) {
    return InputWait::read;
}

}  // namespace zumplek
