#include <windows.h>
// After the system's header:
#include <io.h>

#include "app/program/quiet_terminal.hpp"
#include "platform/files/windows_text.hpp"

namespace zumplek {

namespace {

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// A console, not the NUL device (which the C library also takes for a terminal).
bool is_terminal(int fd) {
    return is_console(handle_of(fd));
}

std::optional<std::string> read_line(int fd) {
    const HANDLE handle = handle_of(fd);
    std::string line;
    if (is_console(handle)) {
        // Read as UTF-16 and turned into UTF-8: the console's code page may not hold the word.
        std::wstring wide;
        wchar_t c = 0;
        DWORD got = 0;
        bool any = false;
        while (ReadConsoleW(handle, &c, 1, &got, nullptr) && got == 1) {
            any = true;
            if (c == L'\n') break;
            wide += c;
        }
        if (!any) return std::nullopt;
        line = utf8_of_wide(wide);
    } else {
        char c = 0;
        DWORD got = 0;
        bool any = false;
        while (ReadFile(handle, &c, 1, &got, nullptr) && got == 1) {
            any = true;
            if (c == '\n') break;
            line += c;
        }
        if (!any) return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

struct QuietTerminal::Saved {
    HANDLE handle;
    DWORD mode;
};

QuietTerminal::QuietTerminal(int fd) {
    const HANDLE handle = handle_of(fd);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return;
    // No echo, and Ctrl+C comes as a key (the word's reader cancels on it).
    const DWORD quiet = (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) |
                        ENABLE_LINE_INPUT;
    if (SetConsoleMode(handle, quiet)) saved_.reset(new Saved{handle, mode});
}

QuietTerminal::~QuietTerminal() {
    if (saved_) SetConsoleMode(saved_->handle, saved_->mode);
}

}  // namespace zumplek
