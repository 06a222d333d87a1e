#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/results/results_file.hpp"
#include "app/results/results_file_rules.hpp"
#include "platform/files/windows_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

class OpenFile {
public:
    explicit OpenFile(HANDLE handle) : handle_(handle) {}
    ~OpenFile() {
        if (valid()) CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now; returns the error of a failed close, or 0.
    DWORD close() {
        const bool closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

std::optional<std::string> lock(HANDLE handle, bool exclusive) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(WRITERS_LOCK_OFFSET);
    at.OffsetHigh = static_cast<DWORD>(WRITERS_LOCK_OFFSET >> 32);
    if (LockFileEx(handle, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at)) {
        return std::nullopt;
    }
    return windows_cause(GetLastError());
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

bool read_at(HANDLE handle, std::uint64_t offset, char* bytes, DWORD size, DWORD& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ReadFile(handle, bytes, size, &got, &at) != 0;
}

bool begins_with_header(HANDLE handle, std::uint64_t size) {
    char bytes[HEADER_READ];
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>(size, HEADER_READ));
    if (!read_at(handle, 0, bytes, wanted, got) || got == 0) return false;
    return starts_with_results_header(std::string_view(bytes, got), got == size);
}

std::optional<std::uint64_t> size_of(HANDLE handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Opens the file for appending (creating it when `create`), never anything but a regular file;
// an invalid handle with `why` set on failure.
HANDLE open_for_append(const std::filesystem::path& file, bool create, std::string& why) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = not_regular_message();
        return INVALID_HANDLE_VALUE;
    }
    // Shared, so that other writers wait at the lock and readers read on; a file put over it
    // meanwhile is noticed by its identity.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = windows_cause(GetLastError());
        return handle;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        why = not_regular_message();
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

std::optional<std::pair<DWORD, std::uint64_t>> identity(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return std::pair{info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Whether `file` still names the open file: another file moved over it while the lock was
// awaited would take the rows into a file that no name reaches.
bool still_named(HANDLE handle, const std::filesystem::path& file) {
    const HANDLE named =
        CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const auto ours = identity(handle);
    const auto theirs = identity(named);
    CloseHandle(named);
    return ours && theirs && *ours == *theirs;
}

// Whether a file can be made in `folder`: Windows tells only by trying, with a file that goes
// again as it is closed.
std::optional<std::string> creatable_in(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / L".zumplek-probe";
    const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return std::nullopt;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return std::nullopt;  // another program's probe right now
    return windows_cause(error);
}

// The row written at the end of the open, locked file of `size` bytes; what went wrong
// otherwise. A failed write is undone, so no part of a row is left to spoil the next.
std::optional<std::string> write_row(HANDLE handle, std::uint64_t size, std::string_view row) {
    if (size > 0 && !begins_with_header(handle, size)) return not_results_message();
    std::optional<char> last;
    if (size > 0) {
        char byte = 0;
        DWORD got = 0;
        if (!read_at(handle, size - 1, &byte, 1, got) || got != 1) {
            return tr_fill("cannot read its last line: {cause}",
                           {{"cause", windows_cause(GetLastError())}});
        }
        last = byte;
    }
    const std::string data = lead_in_after(last) + std::string(row);
    const auto undo = [&](std::string why) {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        if (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle)) {
            FlushFileBuffers(handle);
        }
        return why;
    };
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(size);
    at.OffsetHigh = static_cast<DWORD>(size >> 32);
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), &written, &at)) {
        return undo(windows_cause(GetLastError()));
    }
    if (written != data.size()) {
        return undo(tr("only part of the row was written (is the disk full?)"));
    }
    if (!FlushFileBuffers(handle)) return undo(windows_cause(GetLastError()));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> results_file_problem(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            return windows_cause(error);
        }
        const std::filesystem::path folder = folder_of(file);
        const DWORD folder_attributes = GetFileAttributesW(folder.c_str());
        if (folder_attributes == INVALID_FILE_ATTRIBUTES) {
            return tr_fill("its folder cannot be used: {cause}",
                           {{"cause", windows_cause(GetLastError())}});
        }
        if ((folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return tr("its folder is not a folder");
        }
        if (auto why = creatable_in(folder)) {
            return tr_fill("it cannot be created in its folder: {cause}", {{"cause", *why}});
        }
        return std::nullopt;
    }
    std::string why;
    OpenFile handle(open_for_append(file, false, why));
    if (!handle.valid()) return why;
    if (auto failure = lock(handle.get(), false)) return failure;
    const auto size = size_of(handle.get());
    if (!size) return windows_cause(GetLastError());
    if (*size > 0 && !begins_with_header(handle.get(), *size)) return not_results_message();
    return std::nullopt;
}

// Who may read a file is a matter of its folder's permissions on Windows, which every
// account's own folders keep to that account; nothing is told.
std::optional<std::string> results_file_warning(const std::filesystem::path&) {
    return std::nullopt;
}

std::optional<std::string> append_results_row(const std::filesystem::path& file,
                                              std::string_view row) {
    constexpr int ATTEMPTS = 8;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string why;
        OpenFile handle(open_for_append(file, true, why));
        if (!handle.valid()) return why;
        if (auto failure = lock(handle.get(), true)) return failure;
        if (!still_named(handle.get(), file)) continue;
        const auto size = size_of(handle.get());
        if (!size) return windows_cause(GetLastError());
        if (auto failure = write_row(handle.get(), *size, row)) return failure;
        if (const DWORD error = handle.close()) return windows_cause(error);
        return std::nullopt;
    }
    return tr("another file kept taking its place while the row waited for its lock");
}

}  // namespace zumplek
