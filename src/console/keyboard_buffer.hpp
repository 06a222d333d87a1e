// The keyboard buffer: keys typed ahead wait here, in order, until line input reads them.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/key.hpp"

namespace zumplek {

class KeyboardBuffer {
public:
    void push(const KeyPress& key) { keys_.push_back(key); }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    std::optional<KeyPress> pop() {
        if (keys_.empty()) return std::nullopt;
        KeyPress key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void clear() { keys_.clear(); }

private:
    std::deque<KeyPress> keys_;
};

}  // namespace zumplek
