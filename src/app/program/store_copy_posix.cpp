/*
 * Exports the store's rows into a memory file and names it through /proc/self/fd, so the path
 * works only while this object keeps the descriptor open.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/program/store_copy.hpp"
#include "app/server/results_store.hpp"
#include "platform/files/utf8_path.hpp"

namespace zumplek {

StoreCopy::StoreCopy(const std::filesystem::path& store) {
    const int fd = ::memfd_create("zumplek-store", MFD_CLOEXEC);
    if (fd < 0) throw StoreError(utf8_text(store) + ": " + std::strerror(errno));
    handle_ = fd;
    path_ = "/proc/self/fd/" + std::to_string(fd);
    ResultsStore opened(store);
    bool written = true;
    opened.export_csv([&](std::string_view piece) {
        // A write may take only part of a piece: 4096 of 10000 bytes leaves 5904 for the next
        // round. After a failure later pieces are skipped.
        while (written && !piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n <= 0)
                written = false;
            else
                piece.remove_prefix(static_cast<std::size_t>(n));
        }
    });
    if (!written) throw StoreError(utf8_text(store) + ": " + std::strerror(errno));
}

StoreCopy::~StoreCopy() {
    ::close(static_cast<int>(handle_));
}

}  // namespace zumplek
