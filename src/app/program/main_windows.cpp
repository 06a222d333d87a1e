// ZUMPLEK for Windows: a program of the window subsystem, so that no console window opens
// behind the drill. Started from a terminal, it writes to that terminal all the same (--report,
// --hash-word, --serve, the messages), and it takes its arguments in UTF-16 whatever the
// system's code page.
#include <windows.h>
// After the system's header:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program/program_entry.hpp"
#include "platform/files/windows_text.hpp"

namespace {

bool is_open(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Gives the C library's descriptor `fd` and its stream the console (CONIN$ or CONOUT$).
void reopen(int fd, std::FILE* stream, const wchar_t* device, DWORD which) {
    const bool input = fd == 0;
    const HANDLE handle =
        CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, handle);
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                       (input ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) return;
    _dup2(opened, fd);
    if (opened != fd) _close(opened);
    std::FILE* reopened = _wfreopen(input ? L"CONIN$" : L"CONOUT$", input ? L"r" : L"w", stream);
    if (reopened != nullptr) {
        _dup2(fd, _fileno(reopened));
        setvbuf(reopened, nullptr, input ? _IOLBF : _IONBF, 0);
    }
}

// Started from a terminal (cmd, PowerShell), the program's standard streams that were not
// redirected go to it, in UTF-8; started from the desktop there is none, and nothing changes.
void attach_to_terminal() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    if (!is_open(STD_INPUT_HANDLE)) reopen(0, stdin, L"CONIN$", STD_INPUT_HANDLE);
    if (!is_open(STD_OUTPUT_HANDLE)) reopen(1, stdout, L"CONOUT$", STD_OUTPUT_HANDLE);
    if (!is_open(STD_ERROR_HANDLE)) reopen(2, stderr, L"CONOUT$", STD_ERROR_HANDLE);
}

}  // namespace

int main() {
    attach_to_terminal();
    // Bytes as they are, as on Linux: no line ends added or taken, no Ctrl+Z taken for the end.
    for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
    // The arguments as typed, in UTF-16, turned into the UTF-8 the program reads.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int i = 0; wide != nullptr && i < count; ++i)
        words.push_back(zumplek::utf8_of_wide(wide[i]));
    LocalFree(wide);
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    const int code = zumplek::run_program(arguments);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
