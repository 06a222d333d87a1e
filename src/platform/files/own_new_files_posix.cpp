/*
 * Swaps the process-wide umask, so nested lifetimes must end in reverse order.
 */
#include <sys/stat.h>

#include "platform/files/own_new_files.hpp"

namespace zumplek {

OwnNewFiles::OwnNewFiles() : old_mask_(::umask(077)) {}

OwnNewFiles::~OwnNewFiles() {
    ::umask(static_cast<mode_t>(old_mask_));
}

}  // namespace zumplek
