/*
 * Converts text between UTF-8 and the UTF-16 of the Windows wide API, and puts a Windows error
 * code into words for a message. Each conversion asks the system twice, first for the size and
 * then for the text, written into a string of just that size. A cause comes from a table of
 * translated phrases; codes outside it get the system's own message, which passes through the
 * UTF-16 to UTF-8 conversion on its way out.
 */
#include <windows.h>

#include "platform/files/windows_text.hpp"
#include "text/translation.hpp"

namespace zumplek {

std::wstring wide_text(std::string_view utf8) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered before the call.
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8_of_wide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::string windows_cause(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return tr("No such file or directory");
        case ERROR_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
            return tr("Permission denied");
        case ERROR_WRITE_PROTECT:
            return tr("Read-only file system");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return tr("No space left on device");
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return tr("File exists");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return tr("Device or resource busy");
        case ERROR_DIRECTORY:
            return tr("Not a directory");
        default:
            break;
    }
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, hence the cast of a pointer to a pointer; LocalFree must release it once `message`
    // has its copy.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? std::wstring_view(text, length) : std::wstring_view());
    LocalFree(text);
    // System messages usually end in a full stop and a line break, which would break up the
    // sentence that the cause is put into.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "Windows error " + std::to_string(error);
    return utf8_of_wide(message);
}

}  // namespace zumplek
