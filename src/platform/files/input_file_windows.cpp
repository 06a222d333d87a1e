/*
 * Opens and reads input files through Win32 handles, turning failures into InputFileError. The
 * constructor either duplicates the standard input handle or checks the path, opens it and checks
 * the type of what was opened. Only then does it store the handle, which read_some() uses and the
 * destructor closes. Files are compared by volume serial number and file index, which is also how
 * an opened file is matched with standard input.
 */
#include <windows.h>

#include <algorithm>

#include "platform/files/input_file.hpp"
#include "platform/files/windows_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

using Kind = InputFileError::Kind;

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// The index comes in two 32-bit halves: high 1 and low 2 join to 0x100000002. The cast must come
// before the shift, or the high half would be lost.
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return identity_from(info);
}

bool is_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

// The caller passes the error code in because the attribute lookup below can replace the thread's
// last error.
[[noreturn]] void fail_open(const std::wstring& path, DWORD error) {
    if (is_missing(error)) {
        // Something is there, but leads nowhere: a link whose target is missing.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            throw InputFileError(Kind::unreadable,
                                 tr("it is a symbolic link to a file that does not exist"));
        }
        throw InputFileError(Kind::missing, windows_cause(error));
    }
    throw InputFileError(Kind::unreadable, windows_cause(error));
}

bool names_standard_input(HANDLE handle) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
    const auto ours = identity_of_handle(handle);
    const auto theirs = identity_of_handle(input);
    // Both identities must be known; two failed lookups do not count as a match.
    return ours && theirs && *ours == *theirs;
}

}  // namespace

std::optional<FileIdentity> standard_input_identity() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::nullopt;
    return identity_of_handle(input);
}

std::optional<FileIdentity> identity_of(const std::string& path) {
    // Asking for no access rights is enough to query the identity, and the backup flag lets a
    // folder be opened too.
    const HANDLE handle = CreateFileW(wide_text(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto identity = identity_of_handle(handle);
    CloseHandle(handle);
    return identity;
}

InputFile::InputFile(const std::string& path) {
    if (path == STANDARD_INPUT_PATH) {
        // Windows has no name for it: the handle itself, duplicated so that closing this file
        // leaves standard input open.
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE),
                             GetCurrentProcess(), &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            throw InputFileError(Kind::unreadable, windows_cause(GetLastError()));
        }
        handle_ = reinterpret_cast<std::intptr_t>(handle);
        // An identity of zeros stands in when the system gives none, so a failed lookup does not
        // stop the reading.
        identity_ = identity_of_handle(handle).value_or(FileIdentity{});
        standard_input_ = true;
        return;
    }
    const std::wstring wide = wide_text(path);
    // Looked at first, so that a folder is not even opened.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) fail_open(wide, GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw InputFileError(Kind::refused, tr("it is a folder, not a file"));
    }
    // Others may go on writing or replace it while it is read, as on Linux.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A link whose target is missing passes the attribute check, which looks at the link itself,
    // and fails only here.
    if (handle == INVALID_HANDLE_VALUE) fail_open(wide, GetLastError());
    std::optional<std::string> refusal;
    const DWORD type = GetFileType(handle);
    // The type is taken from the open handle, so it describes what will really be read. A pipe
    // passes only if it is the one standard input uses.
    if (type == FILE_TYPE_CHAR) {
        refusal = tr("it is a device, not a regular file");
    } else if (type == FILE_TYPE_PIPE && !names_standard_input(handle)) {
        refusal = tr("it is a FIFO (a named pipe), not a regular file");
    } else if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        refusal = tr("it is not a regular file");
    }
    if (refusal) {
        // Throwing from the constructor means the destructor will not run, so the handle has to be
        // closed here.
        CloseHandle(handle);
        throw InputFileError(Kind::refused, *refusal);
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    identity_ = identity_of_handle(handle).value_or(FileIdentity{});
    standard_input_ = names_standard_input(handle);
}

InputFile::~InputFile() {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
}

std::size_t InputFile::read_some(char* buffer, std::size_t size) {
    DWORD count = 0;
    // ReadFile takes a 32-bit count. Without the cap, a request for exactly 4 GiB would be cast to
    // 0 and its empty result would look like the end of the file.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
    if (ReadFile(handle_of(handle_), buffer, wanted, &count, nullptr)) return count;
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is done
    throw InputFileError(Kind::unreadable, windows_cause(error));
}

}  // namespace zumplek
