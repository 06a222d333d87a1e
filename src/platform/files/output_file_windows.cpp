#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/files/output_file.hpp"
#include "platform/files/utf8_path.hpp"
#include "platform/files/windows_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

namespace {

constexpr std::size_t BUFFER_SIZE = 64 * 1024;
constexpr int TEMPORARY_NAME_TRIES = 100;
constexpr std::size_t LONGEST_NAME_PART = 200;
constexpr wchar_t SUFFIX_LETTERS[] =
    L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t SUFFIX_LENGTH = 8;
// A temporary that nobody holds open and nobody has written for this long was left by a
// process that died.
constexpr std::uint64_t STALE_AFTER_SECONDS = 60;
constexpr std::uint64_t FILE_TIME_PER_SECOND = 10'000'000;  // FILETIME counts 100 ns

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::wstring wide_of(const std::filesystem::path& path) {
    return path.native();
}

// Why what stands at `target` may not be replaced, or nothing; `exists` tells whether anything
// stands there.
std::optional<std::string> target_refusal(const std::wstring& target, bool& exists) {
    exists = false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
        return windows_cause(error);
    }
    exists = true;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return tr("it is a symbolic link, which is never written through (name the file itself)");
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return tr("it is a folder");
    // Renaming would replace even a file the program may not write; a plain write would not.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return windows_cause(ERROR_ACCESS_DENIED);
    const HANDLE handle =
        CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return windows_cause(GetLastError());
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_CHAR) return tr("it is a device, not a regular file");
    if (type == FILE_TYPE_PIPE) return tr("it is a FIFO (a named pipe), not a regular file");
    if (type != FILE_TYPE_DISK) return tr("it is not a regular file");
    return std::nullopt;
}

std::wstring random_suffix() {
    // The system's randomness; were it guessable, the exclusive create would still keep it safe.
    std::random_device source;
    std::wstring suffix;
    for (std::size_t i = 0; i < SUFFIX_LENGTH; ++i)
        suffix += SUFFIX_LETTERS[source() % (std::size(SUFFIX_LETTERS) - 1)];
    return suffix;
}

bool is_temporary_of(std::wstring_view name, std::wstring_view stem) {
    if (name.size() != stem.size() + SUFFIX_LENGTH || !name.starts_with(stem)) return false;
    name.remove_prefix(stem.size());
    return name.find_first_not_of(SUFFIX_LETTERS) == std::wstring_view::npos;
}

std::uint64_t file_time(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes the temporaries of `stem` in `folder` that a process killed while writing left: a
// live writer holds its temporary open without sharing, so only a dead one's can be removed,
// and only one nobody has written for a while is tried.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::wstring& stem) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide_of(folder / (stem + L"*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    const std::uint64_t now = file_time(now_time);
    do {
        if (!is_temporary_of(found.cFileName, stem)) continue;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0)
            continue;
        if (now - file_time(found.ftLastWriteTime) < STALE_AFTER_SECONDS * FILE_TIME_PER_SECOND)
            continue;
        DeleteFileW(wide_of(folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool write_all(HANDLE handle, const char* data, std::size_t size, DWORD& error) {
    while (size > 0) {
        DWORD count = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
        if (!WriteFile(handle, data, part, &count, nullptr)) {
            error = GetLastError();
            return false;
        }
        data += count;
        size -= count;
    }
    return true;
}

}  // namespace

std::optional<std::string> unwritable_reason(const std::string& path) {
    const std::filesystem::path target = utf8_path(path);
    if (!target.has_filename()) return tr("it is a folder");
    bool exists = false;
    if (auto refusal = target_refusal(wide_of(target), exists)) return refusal;
    // The file is made as a temporary in its folder, which must therefore take new files:
    // Windows tells that only by trying, with a file that goes again as it is closed.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::wstring probe =
        wide_of(folder / (L"." + target.filename().native() + L"." + random_suffix()));
    const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return windows_cause(GetLastError());
    CloseHandle(handle);
    return std::nullopt;
}

OutputFile::OutputFile(std::string path, std::string what, std::optional<unsigned>, Temporary)
    : path_(std::move(path)), what_(std::move(what)) {
    const std::filesystem::path target = utf8_path(path_);
    if (!target.has_filename()) fail(tr("it is a folder"));
    name_ = utf8_text(target.filename());
    bool exists = false;
    if (const auto refusal = target_refusal(wide_of(target), exists)) fail(*refusal);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::wstring wide_name = target.filename().native();
    const std::wstring stem = L"." + wide_name.substr(0, LONGEST_NAME_PART) + L".";
    stem_ = utf8_of_wide(stem);
    remove_stale_temporaries(folder, stem);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && fd_ == -1; ++attempt) {
        const std::filesystem::path temporary = folder / (stem + random_suffix());
        // Not shared: while it is written nobody else opens, renames or removes it.
        const HANDLE handle = CreateFileW(wide_of(temporary).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            fd_ = reinterpret_cast<std::intptr_t>(handle);
            temporary_ = utf8_text(temporary);
            break;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (fd_ == -1) fail(windows_cause(error));
    buffer_.reserve(BUFFER_SIZE);
}

OutputFile::~OutputFile() {
    abandon();
}

void OutputFile::fail(const std::string& cause) {
    abandon();
    failure_ = tr_fill("cannot write {file}: {cause}",
                       {{"file", (what_.empty() ? "" : what_ + " ") + path_}, {"cause", cause}});
    throw OutputFileError(failure_);
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ == -1) throw OutputFileError(failure_.empty() ? path_ : failure_);
    while (!bytes.empty()) {
        const std::size_t room = BUFFER_SIZE - buffer_.size();
        const std::size_t part = std::min(room, bytes.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<long>(part));
        bytes.remove_prefix(part);
        if (buffer_.size() == BUFFER_SIZE) flush_buffer();
    }
}

void OutputFile::write_at(std::uint64_t offset, std::string_view bytes) {
    if (fd_ == -1) throw OutputFileError(failure_.empty() ? path_ : failure_);
    flush_buffer();
    const HANDLE handle = handle_of(fd_);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(written_);
    DWORD error = 0;
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ||
        !write_all(handle, bytes.data(), bytes.size(), error) ||
        !SetFilePointerEx(handle, end, nullptr, FILE_BEGIN)) {
        fail(windows_cause(error != 0 ? error : GetLastError()));
    }
}

void OutputFile::flush_buffer() {
    DWORD error = 0;
    if (!write_all(handle_of(fd_), buffer_.data(), buffer_.size(), error))
        fail(windows_cause(error));
    written_ += buffer_.size();
    buffer_.clear();
}

void OutputFile::commit() {
    if (fd_ == -1) throw OutputFileError(failure_.empty() ? path_ : failure_);
    flush_buffer();
    // On the disk before the name: after a power cut the target is the old file or the new one.
    if (!FlushFileBuffers(handle_of(fd_))) fail(windows_cause(GetLastError()));
    if (!CloseHandle(handle_of(std::exchange(fd_, -1)))) fail(windows_cause(GetLastError()));
    const std::wstring target = wide_of(utf8_path(path_));
    const std::wstring temporary = wide_of(utf8_path(temporary_));
    // Checked again, in case the target was changed while the file was written.
    bool exists = false;
    if (const auto refusal = target_refusal(target, exists)) fail(*refusal);
    bool placed = false;
    if (!exists) {
        // Nothing there: the move must not replace what may appear in the meantime.
        placed = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
                fail(windows_cause(error));
            if (const auto refusal = target_refusal(target, exists)) fail(*refusal);
        }
    }
    if (!placed) {
        // The target keeps its permissions and attributes; where the file system cannot
        // replace that way, the file is moved over it.
        placed = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        // (It may also fail having moved the target away; the move then puts the new file
        // where it was.)
        if (!placed) {
            placed = MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }
    }
    if (!placed) fail(windows_cause(GetLastError()));
    temporary_.clear();
}

void OutputFile::name_the_temporary() {}  // every temporary has its name from the start here

void OutputFile::abandon() noexcept {
    if (fd_ != -1) CloseHandle(handle_of(std::exchange(fd_, -1)));
    if (!temporary_.empty()) DeleteFileW(wide_of(utf8_path(temporary_)).c_str());
    temporary_.clear();
    buffer_.clear();
}

}  // namespace zumplek
