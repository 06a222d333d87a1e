/*
 * Hands reads between the asking thread and the reader's, through a request flag and a result that
 * one mutex guards.
 */
#include "platform/sdl/input_reader.hpp"

namespace zumplek {

void InputReader::request() {
    {
        std::lock_guard lock(mutex_);
        if (requested_ || result_) return;
        requested_ = true;
    }
    asked_.notify_one();
}

std::optional<std::vector<std::uint8_t>> InputReader::take() {
    std::lock_guard lock(mutex_);
    std::optional<std::vector<std::uint8_t>> bytes = std::move(result_);
    // Moving from an optional leaves it engaged, so without this reset request() would refuse
    // every later read.
    result_.reset();
    return bytes;
}

}  // namespace zumplek
