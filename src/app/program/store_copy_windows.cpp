/*
 * Creates a file under a random name in the temporary folder, then exports the store's rows into
 * it through the handle that the object keeps. Closing that handle in the destructor is what
 * removes the file, so path() must not be used after the object is gone.
 */
#include <windows.h>

#include <random>
#include <string>

#include "app/program/store_copy.hpp"
#include "app/server/results_store.hpp"
#include "platform/files/utf8_path.hpp"
#include "platform/files/windows_text.hpp"

namespace zumplek {

StoreCopy::StoreCopy(const std::filesystem::path& store) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) throw StoreError(utf8_text(store) + ": " + error.message());
    std::random_device source;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        path_ = folder / ("zumplek-store-" + std::to_string(source()) + ".csv");
        // Readable by the report while it is open; gone with the last handle.
        handle =
            CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // CREATE_NEW refuses a name already in use, and only that refusal earns another random
        // name, up to 100 tries; a cause such as a denied folder would fail again under each name.
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw StoreError(utf8_text(store) + ": " + windows_cause(GetLastError()));
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    ResultsStore opened(store);
    DWORD failure = 0;
    opened.export_csv([&](std::string_view piece) {
        DWORD count = 0;
        // After the first failed write the later pieces are skipped, which keeps its cause for the
        // message.
        if (failure == 0 &&
            !WriteFile(handle, piece.data(), static_cast<DWORD>(piece.size()), &count, nullptr)) {
            failure = GetLastError();
        }
    });
    if (failure != 0) throw StoreError(utf8_text(store) + ": " + windows_cause(failure));
}

StoreCopy::~StoreCopy() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace zumplek
