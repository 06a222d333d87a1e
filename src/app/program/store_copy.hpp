// The rows of a class server's store as a results file that only this process sees, for the
// report: on Linux a file with no name but its descriptor's, on Windows a temporary file that
// goes when it is closed.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zumplek {

class StoreCopy {
public:
    // Throws StoreError ("STORE: cause").
    explicit StoreCopy(const std::filesystem::path& store);
    ~StoreCopy();
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;
    // The name the report reads it by.
    std::filesystem::path path() const { return path_; }

private:
    std::intptr_t handle_ = -1;  // the descriptor; on Windows the HANDLE
    std::filesystem::path path_;
};

}  // namespace zumplek
